#include "service/LocalService.h"

LocalService::LocalService()
    : travel_(server_)
{
    server_.servePages(AppApiServer::defaultPagesFolder());
}

LocalService::~LocalService()
{
    stop();
}

bool LocalService::start(int port)
{
    return server_.start(port);
}

void LocalService::stop()
{
    server_.stop();
}
