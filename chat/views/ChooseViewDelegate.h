#pragma once

// Supplies a ChooseViewController's records and receives what the user chose.

#include "platform/foundation/Value.h"

#include <vector>

class ChooseViewController;

class ChooseViewDelegate {
public:
    virtual ~ChooseViewDelegate() = default;
    // The records to list; nullopt when this delegate supplies none (the list stays empty).
    virtual std::optional<std::vector<Value>> viewControllerLoadDataSource(ChooseViewController*) { return std::nullopt; }
    // The chosen records in the order chosen; false keeps the screen open. Nullopt when this delegate
    // does not take the choice: the screen closes.
    virtual std::optional<bool> viewControllerDidFinishSelectedSources(ChooseViewController*, const std::vector<Value>&)
    {
        return std::nullopt;
    }
};
