#pragma once

// A fixture for request models against the local travel service over real HTTP: a fresh data folder,
// the app-API server on a free port with the catalogue's paths, and a log of the notifications a test
// listens for.

#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include "platform/foundation/NotificationCenter.h"
#include "service/TravelService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Every post of the given names, in order, while the log lives.
class NotificationLog {
public:
    NotificationLog(std::initializer_list<std::string> names)
    {
        for (const std::string& name : names) {
            NotificationCenter::defaultCenter().addObserver(
                owner_, name, [this](const Notification& notification) { posts.push_back(notification); });
        }
    }
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Notification& notification : posts)
            result.push_back(notification.name);
        return result;
    }
    size_t count(const std::string& name) const
    {
        size_t n = 0;
        for (const Notification& notification : posts)
            n += notification.name == name;
        return n;
    }
    // Runs the main loop until `name` has been posted `times` times in all.
    bool waitFor(const std::string& name, size_t times = 1)
    {
        return spinUntil([&] { return count(name) >= times; });
    }
    void clear() { posts.clear(); }

    std::vector<Notification> posts;

private:
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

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
    std::vector<Value> queriesOn(const std::string& path)
    {
        std::vector<Value> queries;
        for (const AppApiServer::Received& received : api.server().received()) {
            if (received.path == path)
                queries.push_back(received.query);
        }
        return queries;
    }

    std::string host() { return api.server().host(); }

    TempDataFolder dataFolder;
    LocalAppApi api;
    TravelService service{api.server()};
};
