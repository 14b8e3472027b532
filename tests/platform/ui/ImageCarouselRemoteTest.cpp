#include "platform/ui/ImageCarousel.h"

#include "platform/net/LocalServer.h"
#include "platform/net/RemoteImageLoader.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string shownName(UIImageView* view)
{
    return view && view->image() ? view->image()->name() : std::string();
}

// Pictures come over HTTP (the worker thread), hence "Thread" in the name.
class ImageCarouselRemoteThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoteImageLoader::shared().clearDisk();
        // One route for every picture, "/<w>x<h>.png", read by hand: one pattern for the server's
        // threads to share.
        local.server.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
            int width = 0, height = 0;
            if (std::sscanf(request.path.c_str(), "/%dx%d.png", &width, &height) != 2) {
                response.status = 404;
                return;
            }
            response.set_content(pngBytes(width, height), "image/png");
        });
        local.start();
        // One picture first, alone: the server library sets itself up on its first request, in a
        // way the thread sanitizer cannot follow when several requests arrive together.
        auto warmUp = std::make_shared<UIImageView>();
        bool done = false;
        RemoteImageLoader::shared().loadImage(warmUp, local.url("/1x1.png"), nullptr,
                                              [&](std::shared_ptr<UIImage>) { done = true; });
        ASSERT_TRUE(spinUntil([&] { return done; }));
    }
    void TearDown() override { RemoteImageLoader::shared().clearDisk(); }

    TempDataFolder dataFolder;
    LocalServer local;
    std::shared_ptr<UIImage> placeholder = UIImage::imageNamed("placeholder.jpg");
};

TEST_F(ImageCarouselRemoteThreadTest, PagesShowThePlaceholderThenTheirPicturesAndFollowNewUrls)
{
    auto carousel = ImageCarousel::withRemoteImages(
        CGRectMake(0, 0, 375, 200), placeholder,
        [](const std::shared_ptr<UIImageView>& view, const std::string& url, std::shared_ptr<UIImage> shown) {
            RemoteImageLoader::shared().loadImage(view, url, std::move(shown));
        });
    EXPECT_TRUE(carousel->isRemote());
    EXPECT_EQ(carousel->numberOfPages(), 0);

    std::vector<std::string> urls{local.url("/10x10.png"), local.url("/20x20.png")};
    carousel->setImageUrls(urls);
    EXPECT_EQ(carousel->imageUrls(), urls);
    ASSERT_EQ(carousel->numberOfPages(), 2);
    EXPECT_EQ(carousel->pageView(0)->image(), placeholder);

    // The two pictures arrive in either order.
    ASSERT_TRUE(spinUntil([&] {
        return shownName(carousel->pageView(0)) == urls[0] && shownName(carousel->pageView(1)) == urls[1];
    }));
    // The copies that make the carousel wrap around show the same pictures.
    auto& slots = carousel->scrollView().subviews();
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_TRUE(spinUntil([&] { return shownName(static_cast<UIImageView*>(slots.front().get())) == urls[1]; }));

    carousel->setImageUrls({local.url("/30x30.png")});
    ASSERT_EQ(carousel->numberOfPages(), 1);
    ASSERT_TRUE(spinUntil([&] { return shownName(carousel->pageView(0)) == local.url("/30x30.png"); }));
    EXPECT_EQ(carousel->pageView(0)->image()->size(), (CGSize{30, 30}));
}

TEST_F(ImageCarouselRemoteThreadTest, ACarouselOfLocalPicturesKeepsItsPages)
{
    auto carousel = ImageCarousel::withLocalImages(CGRectMake(0, 0, 375, 200), {"a.png", "b.png"});
    carousel->setImageUrls({local.url("/10x10.png")});
    EXPECT_EQ(carousel->imageNames(), (std::vector<std::string>{"a.png", "b.png"}));
}

} // namespace
