#pragma once

// Starts the local app-API server on a free port of 127.0.0.1 and points the app's API host at it
// for as long as it lives; then stops it and puts the compiled-in hosts back.
//
//     class HomePageModelTest : public ::testing::Test {
//     protected:
//         LocalAppApi api;  // api.server().handle("/api/index/index.json", ...)
//     };

#include "service/AppApiServer.h"

#include <string>
#include <vector>

class LocalAppApi {
public:
    LocalAppApi();  // throws std::runtime_error when no port can be had
    ~LocalAppApi();
    LocalAppApi(const LocalAppApi&) = delete;
    LocalAppApi& operator=(const LocalAppApi&) = delete;

    AppApiServer& server() { return server_; }
    // The queries the server received on `path`, in order.
    std::vector<Value> queriesOn(const std::string& path) const;

private:
    AppApiServer server_;
};
