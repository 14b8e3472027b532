#pragma once

// Starts the local app-API server on a free port of 127.0.0.1 and points the app's API host at it
// for as long as it lives; then stops it and puts the compiled-in hosts back.
//
//     class HomePageModelTest : public ::testing::Test {
//     protected:
//         LocalAppApi api;  // api.server().handle("/api/index/index.json", ...)
//     };

#include "service/AppApiServer.h"

class LocalAppApi {
public:
    LocalAppApi();  // throws std::runtime_error when no port can be had
    ~LocalAppApi();
    LocalAppApi(const LocalAppApi&) = delete;
    LocalAppApi& operator=(const LocalAppApi&) = delete;

    AppApiServer& server() { return server_; }

private:
    AppApiServer server_;
};
