#pragma once

// UISearchBar: a bar for typing a search: a grey background, a search field on it and, when asked
// for, a cancel button at the right. The three are direct subviews, so a bar can be restyled by
// replacing or removing them.
//
// Ownership: the bar owns its subviews. Created with std::make_shared; main thread only.

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

class UISearchBar : public UIView {
public:
    explicit UISearchBar(CGRect frame = {});

    // The parts; null once removed from the bar.
    UIView* backgroundView() const { return owns(backgroundView_) ? backgroundView_.get() : nullptr; }
    UITextField* searchField() const { return owns(searchField_) ? searchField_.get() : nullptr; }

    std::string text() const { return searchField_->text(); }
    void setPlaceholder(const std::string& placeholder) { searchField_->setPlaceholder(placeholder); }
    bool showsCancelButton() const { return cancelButton_->superview() == this; }
    void setShowsCancelButton(bool shows);

private:
    bool owns(const std::shared_ptr<UIView>& part) const { return part->superview() == this; }

    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UITextField> searchField_;
    std::shared_ptr<UIButton> cancelButton_;
};
