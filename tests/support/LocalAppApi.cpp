/*
 * Starts the local app-API server, points the app's API host at it, and on destruction stops it
 * and restores the hosts; it can also list the queries received on a given path.
 */
#include "LocalAppApi.h"

#include "core/base/AppConfig.h"

#include <stdexcept>

LocalAppApi::LocalAppApi()
{
    if (!server_.start())
        throw std::runtime_error("the local app-API server could not start");
    // Set only after start succeeds, once the server's host and port are known.
    AppConfig::setAppApiHost(server_.host());
}

LocalAppApi::~LocalAppApi()
{
    server_.stop();
    // Runs after stop, so the app is never pointed at a server that has already stopped.
    AppConfig::resetHosts();
}

std::vector<Value> LocalAppApi::queriesOn(const std::string& path) const
{
    std::vector<Value> queries;
    for (const AppApiServer::Received& received : server_.received()) {
        // Exact path match; the queries keep the order the server recorded them in.
        if (received.path == path)
            queries.push_back(received.query);
    }
    return queries;
}
