#include "service/LocalService.h"

#include "platform/net/HttpClient.h"
#include "platform/ui/UIImage.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

HttpClient::Response fetch(const std::string& url)
{
    HttpClient::Response got;
    bool done = false;
    auto client = HttpClient::create();
    HttpClient::Request request;
    request.url = url;
    client->send(request, [&](const HttpClient::Response* response, const HttpError* error) {
        EXPECT_EQ(error, nullptr);
        if (response)
            got = *response;
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done; }));
    return got;
}

} // namespace

// One port answers the app API, the web site's pages and the catalogue's pictures.
TEST(LocalServiceTest, ServesTheApiThePagesAndThePictures)
{
    LocalService service;
    ASSERT_TRUE(service.start());

    HttpClient::Response picture = fetch(service.webHost() + "/images/product-10201.png");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    EXPECT_NE(UIImage::imageWithData(::Data{std::vector<uint8_t>(picture.body.begin(), picture.body.end())}), nullptr);

    HttpClient::Response page = fetch(service.webHost() + "/User/login.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("立即登录"), std::string::npos);

    HttpClient::Response api = fetch(service.webHost() + "/api/index/index.json");
    EXPECT_NE(api.body.find("\"code\":1001"), std::string::npos) << api.body;
}
