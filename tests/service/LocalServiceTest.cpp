#include "service/LocalService.h"

#include "platform/net/HttpClient.h"
#include "platform/ui/UIImage.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

// A GET of `url`, or a form posted to it when `form` is given.
HttpClient::Response fetch(const std::string& url, const std::string& form = {})
{
    HttpClient::Response got;
    bool done = false;
    auto client = HttpClient::create();
    HttpClient::Request request;
    request.url = url;
    if (!form.empty()) {
        request.method = "POST";
        request.body = form;
        request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    }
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
    HttpClient::Response avatar = fetch(service.webHost() + "/ossimages/2026/06/agent-7.png");
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.header("Content-Type"), "image/png");

    HttpClient::Response page = fetch(service.webHost() + "/User/login.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("立即登录"), std::string::npos);

    HttpClient::Response api = fetch(service.webHost() + "/api/index/index.json");
    EXPECT_NE(api.body.find("\"code\":1001"), std::string::npos) << api.body;
}

// Each product and article page shows the catalogue's entry of its id; an id it lacks is a 404.
TEST(LocalServiceTest, ProductAndArticlePagesShowTheEntryOfTheirId)
{
    LocalService service;
    ASSERT_TRUE(service.start());
    struct Case {
        std::string path;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"/Product/index.html?id=10101",
         {"【东京】经典全景·4日跟团游", "北京出发，含往返机票与3晚酒店", "￥2999起", "/images/product-10101.png",
          "/Order/book.html?pid=10101"}},
        {"/Product/index.html?id=20203&platform=ios", {"【巴厘岛】亲子乐园·6日半自助游", "/Order/book.html?pid=20203"}},
        {"/Article/index.html?id=2", {"普吉岛旅行攻略：当地人私藏的十家小馆", "/images/article-2.png"}},
    };
    for (const Case& c : cases) {
        HttpClient::Response page = fetch(service.webHost() + c.path);
        EXPECT_EQ(page.status, 200) << c.path;
        for (const std::string& text : c.shown)
            EXPECT_NE(page.body.find(text), std::string::npos) << c.path << " lacks " << text;
        EXPECT_EQ(page.body.find("{{"), std::string::npos) << c.path;
    }
    EXPECT_EQ(fetch(service.webHost() + "/Product/index.html?id=10101").body.find("【大阪】"), std::string::npos);
    for (const char* path : {"/Product/index.html?id=99999", "/Product/index.html", "/Article/index.html?id=1x"})
        EXPECT_EQ(fetch(service.webHost() + path).status, 404) << path;
}

// The user centre shows the traveller of a known ticket; the traveller's page is not to be had without one.
TEST(LocalServiceTest, UserCentreShowsTheTravellerOfItsTicket)
{
    LocalService service;
    ASSERT_TRUE(service.start());
    struct Case {
        std::string path;
        int status;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const Case cases[] = {
        {"/Ucenter/index.html", 200, {"登录 / 注册", "账户设置"}, {"退出登录", "13800000001"}},
        {"/Ucenter/index.html?app_ticket=tk-unknown", 200, {"登录 / 注册"}, {"退出登录"}},
        {"/Ucenter/index.html?platform=ios&app_ticket=tk-1001", 200, {"13800000001", "账户设置", "退出登录"}, {"登录 / 注册"}},
        {"/Ucenter/index?app_ticket=tk-1002", 200, {"13800000002", "退出登录"}, {"登录 / 注册"}},
        {"/Ucenter/member.html", 404, {"页面不存在"}, {"退出登录"}},
    };
    for (const Case& c : cases) {
        HttpClient::Response page = fetch(service.webHost() + c.path);
        EXPECT_EQ(page.status, c.status) << c.path;
        for (const std::string& text : c.shown)
            EXPECT_NE(page.body.find(text), std::string::npos) << c.path << " shows " << text;
        for (const std::string& text : c.notShown)
            EXPECT_EQ(page.body.find(text), std::string::npos) << c.path << " does not show " << text;
    }
}

// Each booking makes an order of its own for the traveller who books; the order page shows a
// traveller their own orders only, and an order waits for its payment until WeChat's side says its
// prepay id was paid (only an id of one of the service's orders counts).
TEST(LocalServiceTest, EachBookingIsAnOrderOfItsTravellerPaidOnceWeChatsSideSaysSo)
{
    LocalService service;
    ASSERT_TRUE(service.start());
    auto order = [&](const std::string& query) { return fetch(service.webHost() + "/Order/index" + query); };

    const std::string first = service.orders().book("tk-1001", "10101");
    const std::string second = service.orders().book("tk-1001", "20203");
    const std::string other = service.orders().book("tk-1002", "10101");
    EXPECT_EQ(first, "30001");
    EXPECT_EQ(second, "30002");
    EXPECT_EQ(service.orders().book("tk-none", "10101"), "") << "a guest books nothing";

    HttpClient::Response waiting = order("?oid=" + first + "&app_ticket=tk-1001");
    EXPECT_EQ(waiting.status, 200);
    EXPECT_NE(waiting.body.find("var paid = \"0\""), std::string::npos) << waiting.body;
    EXPECT_NE(waiting.body.find("prepay_id: \"" + OrderBook::prepayIdOf(first) + "\""), std::string::npos);
    EXPECT_NE(order("?app_ticket=tk-1001").body.find("订单 " + second), std::string::npos) << "the newest, when none is named";
    EXPECT_NE(order("").body.find("var oid = \"\""), std::string::npos) << "a guest sees no order";
    EXPECT_NE(order("").body.find("请先登录"), std::string::npos);
    // Another traveller's order, an order to a guest, an order never made, an id that is no number.
    const std::vector<std::string> hidden = {"?oid=" + other + "&app_ticket=tk-1001", "?oid=" + first,
                                             "?oid=30999&app_ticket=tk-1001", "?oid=abc&app_ticket=tk-1001"};
    for (const std::string& query : hidden)
        EXPECT_EQ(order(query).status, 404) << query;

    for (const std::string& foreign : {std::string("wx201410272009395522657a690389285100"), std::string(),
                                       OrderBook::prepayIdOf("30999"), std::string("wx20141027200939")})
        EXPECT_FALSE(service.orders().notePaid(foreign)) << foreign;
    EXPECT_TRUE(service.orders().notePaid(OrderBook::prepayIdOf(first)));
    EXPECT_TRUE(service.orders().isPaid(first));
    EXPECT_FALSE(service.orders().isPaid(second));
    EXPECT_NE(order("?oid=" + first + "&app_ticket=tk-1001").body.find("var paid = \"1\""), std::string::npos);
    EXPECT_NE(order("?oid=" + second + "&app_ticket=tk-1001").body.find("var paid = \"0\""), std::string::npos);
}

// The booking form shows the product a product page links it to and books that product: the order
// names it, with its title and price. A product the catalogue lacks is neither shown nor booked.
TEST(LocalServiceTest, EachOrderNamesTheProductBooked)
{
    LocalService service;
    ASSERT_TRUE(service.start());
    HttpClient::Response form = fetch(service.webHost() + "/Order/book.html?pid=20203");
    EXPECT_EQ(form.status, 200);
    for (const char* shown : {"【巴厘岛】亲子乐园·6日半自助游", "value=\"20203\""})
        EXPECT_NE(form.body.find(shown), std::string::npos) << shown << "\n" << form.body;
    for (const char* path : {"/Order/book.html?pid=1001", "/Order/book.html", "/Order/book.html?pid=20203x"})
        EXPECT_EQ(fetch(service.webHost() + path).status, 404) << path;

    const std::string booking = service.webHost() + "/Order/index?app_ticket=tk-1001";
    HttpClient::Response bali = fetch(booking, "travellers=2&pid=20203");
    HttpClient::Response tokyo = fetch(booking, "travellers=2&pid=10101");
    EXPECT_NE(bali.body.find("订单 30001"), std::string::npos) << bali.body;
    EXPECT_NE(bali.body.find("【巴厘岛】亲子乐园·6日半自助游"), std::string::npos) << bali.body;
    EXPECT_NE(tokyo.body.find("订单 30002"), std::string::npos) << tokyo.body;
    EXPECT_NE(tokyo.body.find("【东京】经典全景·4日跟团游"), std::string::npos) << tokyo.body;
    EXPECT_NE(tokyo.body.find("￥2999起"), std::string::npos) << tokyo.body;
    HttpClient::Response shownAgain = fetch(service.webHost() + "/Order/index?oid=30001&app_ticket=tk-1001");
    EXPECT_NE(shownAgain.body.find("【巴厘岛】亲子乐园·6日半自助游"), std::string::npos) << shownAgain.body;

    EXPECT_EQ(fetch(booking, "travellers=2&pid=1001").status, 404) << "no such product";
    EXPECT_EQ(fetch(booking, "travellers=2").status, 404) << "no product named";
    EXPECT_EQ(service.orders().book("tk-1001", "1001"), "");
    EXPECT_EQ(service.orders().book("tk-1001", "10101"), "30003") << "nothing was booked in vain";
}
