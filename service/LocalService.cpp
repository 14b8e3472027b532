#include "service/LocalService.h"

namespace {

// The picture of every product, article, destination, banner and concierge agent: a 16 x 9 teal PNG.
const std::string kPicture(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x09"
    "\x08\x02\x00\x00\x00\xb4\x48\x3b\x65\x00\x00\x00\x14\x49\x44\x41\x54\x78\xda\x63\xd0\x9a\xdb"
    "\x4f\x12\x62\x18\xd5\x30\x28\x34\x00\x00\x85\x44\xc0\x61\x4b\xfc\xb3\x87\x00\x00\x00\x00\x49"
    "\x45\x4e\x44\xae\x42\x60\x82",
    77);

} // namespace

LocalService::LocalService()
    : travel_(server_)
    , concierge_(server_)
    , orders_(server_, travel_.productLookup())
{
    server_.servePages(AppApiServer::defaultPagesFolder());
    server_.serveEverythingUnder("/images/", "image/png", kPicture);
    // The agents' avatars, as the messaging service's customer-service image host keeps them.
    server_.serveEverythingUnder("/ossimages/", "image/png", kPicture);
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
