#pragma once

// A fixture for request models against the local travel service over real HTTP: a fresh data folder,
// the app-API server on a free port with the catalogue's paths, and a log of the notifications a test
// listens for.

#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/NotificationLog.h"
#include "support/TempDataFolder.h"

#include "platform/foundation/NotificationCenter.h"
#include "service/TravelService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ModelTest : public ::testing::Test {
protected:
    // Drops the test's hold on a model and runs the main loop until nothing else holds it: its request
    // blocks are gone, so its reply (if any) has been handled.
    template <typename Model>
    void settle(std::shared_ptr<Model>& model)
    {
        std::weak_ptr<Model> weak = model;
        model.reset();
        ASSERT_TRUE(spinUntil([&] { return weak.expired(); }));
    }

    // The queries the server received on `path`, in order.
    std::vector<Value> queriesOn(const std::string& path) { return api.queriesOn(path); }

    std::string host() { return api.server().host(); }

    TempDataFolder dataFolder;
    LocalAppApi api;
    TravelService service{api.server()};
};
