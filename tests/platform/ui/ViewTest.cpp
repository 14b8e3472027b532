/*
 * Exercises the headless view layer. It covers constraint and autoresizing layout, subview-tree
 * edits, coordinate conversion and the text dump of a view tree. It also covers loading images by
 * name, from files and from raw bytes, checking sizes and rejecting anything that does not decode.
 * The UiTest tests follow each controller's appearance calls through the shared log while screens
 * are presented, dismissed or swapped as the window's root, and check what SimulatedUser reports
 * as visible. The image tests write into temporary folders and delete them at the end.
 */
#include "UiTestSupport.h"
#include "support/TestImages.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

TEST(ViewTest, ConstraintsOfTheStartScreenResolveToFrames)
{
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto skip = std::make_shared<UIButton>();
    auto entry = std::make_shared<UIButton>();
    for (auto& button : {skip, entry}) {
        // Only views that opt out of mask translation are placed by the constraints; the end of
        // this test shows the opposite case.
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        view->addSubview(button);
    }
    using A = NSLayoutAttribute;
    // Skip is pinned 12 points in from the right, so its right edge is 375 - 12 = 363 and x = 363
    // - 55 = 308. Entry is centred, so x = (375 - 120) / 2 = 127.5. Entry's bottom sits 667 * 310
    // / 1280, about 161.5 points, above the view's bottom.
    view->addConstraints({
        NSLayoutConstraint::constraintWithItem(skip, A::Right, view, A::Right, 1, -12),
        NSLayoutConstraint::constraintWithItem(skip, A::Top, view, A::Top, 1, 23),
        NSLayoutConstraint::constraintWithItem(skip, A::Width, nullptr, A::NotAnAttribute, 1, 55),
        NSLayoutConstraint::constraintWithItem(skip, A::Height, nullptr, A::NotAnAttribute, 1, 25),
        NSLayoutConstraint::constraintWithItem(entry, A::CenterX, view, A::CenterX, 1, 0),
        NSLayoutConstraint::constraintWithItem(entry, A::Bottom, view, A::Bottom, 1, -667.0 * 310 / 1280),
        NSLayoutConstraint::constraintWithItem(entry, A::Width, nullptr, A::NotAnAttribute, 1, 120),
        NSLayoutConstraint::constraintWithItem(entry, A::Height, nullptr, A::NotAnAttribute, 1, 40),
    });
    // Frames are only computed by this pass, so they are checked after it.
    view->layoutIfNeeded();
    EXPECT_EQ(skip->frame(), CGRectMake(308, 23, 55, 25));
    EXPECT_EQ(entry->frame().origin.x, 127.5);
    // The bottom offset is fractional, so a floating-point comparison is used.
    EXPECT_DOUBLE_EQ(entry->frame().maxY(), 667 - 667.0 * 310 / 1280);

    // A frame set by code is left alone unless the view asked for constraints.
    skip->setTranslatesAutoresizingMaskIntoConstraints(true);
    skip->setFrame(CGRectMake(1, 2, 3, 4));
    // Marking the view dirty forces a real layout pass, so the frame is shown to survive layout
    // rather than merely not having been touched yet.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(skip->frame(), CGRectMake(1, 2, 3, 4));
}

TEST(ViewTest, AutoresizingFollowsTheSuperviewsSize)
{
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto table = std::make_shared<UIView>(CGRectMake(0, 0, 320, 434));
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto button = std::make_shared<UIView>(CGRectMake(276, 5, 36, 36));
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    parent->addSubview(table);
    parent->addSubview(button);

    // The parent grows by 55 in width and 187 in height. The table stretches with it to 434 + 187
    // = 621. The button keeps its size and its right and bottom margins, so it moves to x = 276 +
    // 55 = 331 and y = 5 + 187 = 192.
    parent->setFrame(CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(table->frame(), CGRectMake(0, 0, 375, 621));
    EXPECT_EQ(button->frame(), CGRectMake(331, 192, 36, 36));
}

TEST(ViewTest, SubviewOrderTagsAndCoordinates)
{
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto a = std::make_shared<UIView>(CGRectMake(10, 10, 50, 50));
    auto b = std::make_shared<UIView>(CGRectMake(20, 20, 10, 10));
    auto c = std::make_shared<UIView>();
    b->setTag(888);
    root->addSubview(a);
    a->addSubview(b);
    // c is inserted ahead of a in the subview list, so the list reads c, a.
    root->insertSubviewBelowSubview(c, a.get());
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a}));
    // The tag search reaches below direct children: b is a grandchild of root.
    EXPECT_EQ(root->viewWithTag(888), b.get());
    // b's origin (20, 20) inside a, plus a's origin (10, 10) inside root, carries (1, 1) to (31,
    // 31); the reverse conversion subtracts the same offsets.
    EXPECT_EQ(b->convertPointToView({1, 1}, root.get()), (CGPoint{31, 31}));
    EXPECT_EQ(root->convertPointToView({31, 31}, b.get()), (CGPoint{1, 1}));

    // Moving a view to another superview takes it out of the first.
    c->addSubview(b);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(b->superview(), c.get());
    // A view cannot become its own ancestor's subview.
    b->addSubview(c);
    EXPECT_EQ(c->superview(), root.get());

    std::weak_ptr<UIView> weak = b;
    b.reset();
    // b is now c's only subview and is reached through c, because the test's own pointer was
    // reset.
    c->subviews().front()->removeFromSuperview();
    EXPECT_TRUE(weak.expired()) << "a removed view is let go";
}

TEST(ViewTest, TheTextTreeShowsKindFrameTextImageTagAndHidden)
{
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto label = std::make_shared<UILabel>(CGRectMake(15, 260, 345, 18));
    label->setText("出错了, 点击重新加载~");
    // A name with no file behind it still yields an image object; the tree lists it with its name
    // marked missing and a zero frame.
    auto image = std::make_shared<UIImageView>(UIImage::imageNamed("no-such-picture.png"));
    image->setTag(5);
    image->setHidden(true);
    root->addSubview(label);
    root->addSubview(image);
    // Each level indents by two spaces. Each line gives the class and the frame, then text, image,
    // tag and hidden only when present; the root line has none of them.
    EXPECT_EQ(root->treeDescription(),
              "UIView (0, 0, 375, 667)\n"
              "  UILabel (15, 260, 345, 18) \"出错了, 点击重新加载~\"\n"
              "  UIImageView (0, 0, 0, 0) image=no-such-picture.png (missing) tag=5 hidden\n");
}

TEST(ViewTest, ImagesKeepTheirNameAndReadTheirSizeFromTheFile)
{
    auto folder = std::filesystem::temp_directory_path() / "corvel-ui-images";
    std::filesystem::create_directories(folder);
    // The header of a 64 x 40 PNG is all that sizing reads.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0, 64, 0, 0, 0, 40, 8, 6, 0, 0, 0};
    // The file is written under the @2x name, yet imageNamed("backIcon") below finds it without
    // suffix or extension, and its 64 x 40 pixels come out as a 32 x 20 size.
    std::ofstream(folder / "backIcon@2x.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    // Text saved under a picture's extension: the image keeps its name but has no picture.
    std::ofstream(folder / "broken.png") << "not a picture";
    std::string saved = UIImage::resourceDirectory();
    // The previous directory is saved here so it can be put back at the end.
    UIImage::setResourceDirectory(folder.string());

    auto icon = UIImage::imageNamed("backIcon");
    EXPECT_TRUE(icon->hasPicture());
    EXPECT_EQ(icon->size(), (CGSize{32, 20}));
    auto broken = UIImage::imageNamed("broken.png");
    EXPECT_FALSE(broken->hasPicture());
    EXPECT_EQ(broken->name(), "broken.png");
    // Raw bytes that are not a picture give no image at all, unlike a named file, which gives an
    // image without a picture. The loop below tries three headers: a zero width, a height of
    // 0x80000000, and the IHDR chunk name overwritten with IDAT at bytes 12 to 15.
    EXPECT_EQ(UIImage::imageWithData(::Data{{1, 2, 3}}), nullptr);
    // A PNG signature before a header that no PNG can have is not a picture.
    for (std::string bytes : {pngHeaderBytes(0, 40), pngHeaderBytes(64, 0x80000000u),
                              pngHeaderBytes(64, 40).replace(12, 4, "IDAT")})
        EXPECT_EQ(UIImage::imageWithData(::Data{{bytes.begin(), bytes.end()}}), nullptr);

    // The directory is restored before the folder is removed, so later tests read resources from
    // their usual place.
    UIImage::setResourceDirectory(saved);
    std::filesystem::remove_all(folder);
}

// Pictures from outside are pictures only when their pixels decode: a header alone proves nothing.
TEST(ViewTest, OutsidePicturesArePicturesOnlyWhenTheirPixelsDecode)
{
    // The process id in the name keeps concurrent runs from sharing files.
    auto folder = std::filesystem::temp_directory_path() / ("corvel-ui-hostile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Two well-formed 64 x 40 pictures, one JPEG and one PNG, make up the set that must load.
    const Data jpeg = jpegPhoto(64, 40, 3, 0.8);
    std::vector<std::pair<std::string, std::string>> pictures{{"photo.jpg", std::string(jpeg.bytes.begin(), jpeg.bytes.end())},
                                                              {"photo.png", pngBytes(64, 40)}};
    std::vector<std::pair<std::string, std::string>> none = undecodablePictures();
    // A PNG header claiming 0x7FFFFFFF by 1 pixels, with nothing after it, joins the set that must
    // not load.
    none.emplace_back("header-alone.png", pngHeaderBytes(0x7FFFFFFF, 1));
    // Each set is paired with the outcome every file in it must have, so one loop checks both
    // sets.
    for (const auto& [files, picture] : {std::pair{pictures, true}, std::pair{none, false}}) {
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            auto path = folder / name;
            // Truncation keeps the tail of a longer earlier file from trailing these bytes.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            auto fromFile = UIImage::imageWithContentsOfFile(path.string());
            // Loading from bytes and loading from the file must agree: both succeed or neither
            // does.
            EXPECT_EQ(UIImage::imageWithData(::Data{{bytes.begin(), bytes.end()}}) != nullptr, picture);
            // ASSERT rather than EXPECT, because fromFile is dereferenced just below when it
            // should be a picture.
            ASSERT_EQ(fromFile != nullptr, picture);
            if (picture) {
                EXPECT_EQ(fromFile->size(), (CGSize{64, 40}));
                // An image read from a file takes the file name, extension included, as its name.
                EXPECT_EQ(fromFile->name(), name);
            }
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(ViewTest, APictureFileIsReadWholeOnlyUpToTheCap)
{
    auto folder = std::filesystem::temp_directory_path() / ("corvel-ui-capped-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto picture = folder / "photo.png";
    std::string png = pngBytes(64, 40);
    std::ofstream(picture, std::ios::binary) << png;
    // The file loads before it is padded, so the failure below comes only from its size.
    ASSERT_NE(UIImage::imageWithContentsOfFile(picture.string()), nullptr);

    // The same picture with a tail that takes it past the cap (a sparse file: no disk is spent).
    std::filesystem::resize_file(picture, UIImage::kMaxFileBytes + 1);
    // One byte over the cap, the smallest size that must be refused.
    EXPECT_EQ(UIImage::imageWithContentsOfFile(picture.string()), nullptr);
    // A folder and a missing path also give no image.
    EXPECT_EQ(UIImage::imageWithContentsOfFile(folder.string()), nullptr) << "a folder";
    EXPECT_EQ(UIImage::imageWithContentsOfFile((folder / "gone.png").string()), nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(UiTest, PresentingNeedsAWindowAndOneAtATime)
{
    auto base = controller("Base");
    auto outside = controller("Outside");
    outside->presentViewController(controller("Sheet"), true);
    EXPECT_EQ(outside->presentedViewController(), nullptr) << "a screen outside the window presents nothing";

    show(base);
    auto modal = controller("Modal");
    bool completed = false;
    // The completion has already run when presentViewController returns, which is why it is
    // checked straight after.
    base->presentViewController(modal, true, [&] { completed = true; });
    EXPECT_TRUE(completed);
    // The new screen loads first, then come the two "will" calls and then the two "did" calls; in
    // each pair the leaving screen is told before the arriving one.
    EXPECT_EQ(takeLog(), (EventLog{"Modal.viewDidLoad", "Base.viewWillDisappear", "Modal.viewWillAppear",
                                   "Base.viewDidDisappear", "Modal.viewDidAppear"}));
    EXPECT_EQ(modal->presentingViewController(), base.get());
    // Built with no arguments, it still finds the presented screen as the visible one.
    SimulatedUser user;
    EXPECT_EQ(user.visibleViewController(), modal.get());

    // base already presents modal, so this second request leaves modal in place.
    base->presentViewController(controller("Second"), true);
    EXPECT_EQ(base->presentedViewController(), modal);

    modal->dismissViewControllerAnimated(true);
    // modal is already loaded, so there is no viewDidLoad; otherwise the order mirrors presenting.
    EXPECT_EQ(takeLog(), (EventLog{"Modal.viewWillDisappear", "Base.viewWillAppear", "Modal.viewDidDisappear",
                                   "Base.viewDidAppear"}));
    EXPECT_EQ(base->presentedViewController(), nullptr);
    // After dismissal, modal's view is out of the hierarchy.
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(UiTest, ReplacingTheWindowsRootSwapsWhatAppears)
{
    auto first = controller("First");
    show(first);
    auto second = controller("Second");
    // Replacing a visible root gives the same sequence as presenting, except that the new root
    // loads after the old one is told it will disappear.
    window->setRootViewController(second);
    EXPECT_EQ(takeLog(), (EventLog{"First.viewWillDisappear", "Second.viewDidLoad", "Second.viewWillAppear",
                                   "First.viewDidDisappear", "Second.viewDidAppear"}));
    // The old root's view leaves the window and the new root's view joins it.
    EXPECT_EQ(first->view()->window(), nullptr);
    EXPECT_EQ(second->view()->window(), window.get());
}

// A start screen that hands the window to the next screen as soon as it loads: it must live until
// its own appearance calls return, and the new root gets its appearance calls once, not the old one's.
class HandOverController : public RecordingController {
public:
    // The window is held weakly, so this controller, which the window keeps as its root, does not
    // keep the window alive in turn.
    HandOverController(std::shared_ptr<EventLog> log, std::weak_ptr<UIWindow> window, std::shared_ptr<UIViewController> next)
        : RecordingController("Start", std::move(log)), window_(std::move(window)), next_(std::move(next)) {}
    void viewDidLoad() override
    {
        // The log entry is written before the swap, so Start.viewDidLoad is recorded even though
        // Start is replaced at once.
        RecordingController::viewDidLoad();
        // If the window is already gone, nothing is replaced.
        if (auto window = window_.lock())
            window->setRootViewController(next_);
    }

private:
    std::weak_ptr<UIWindow> window_;
    // Held strongly until the window takes it over as its root.
    std::shared_ptr<UIViewController> next_;
};

TEST_F(UiTest, ARootThatReplacesItselfWhileAppearingLivesUntilItsCallsReturn)
{
    auto next = controller("Next");
    // Built directly rather than with controller() so it can be given the window and the next
    // screen; it still writes to the fixture's log.
    auto start = std::make_shared<HandOverController>(log, window, next);
    std::weak_ptr<UIViewController> startAlive = start;
    // After the move the window is start's only owner, so start can expire once it is replaced;
    // startAlive watches for that.
    window->setRootViewController(std::move(start));
    window->makeKeyAndVisible();

    EXPECT_EQ(window->rootViewController(), next);
    // Once it is no longer the root, start has no owner left by the time makeKeyAndVisible
    // returns.
    EXPECT_TRUE(startAlive.expired());
    EXPECT_EQ(next->view()->window(), window.get());
    EventLog events = takeLog();
    // Only the number of Next.viewDidAppear entries is checked: exactly one.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Next.viewDidAppear"), 1);
}

TEST_F(UiTest, WhatAPersonSeesLeavesOutWhatClippingHides)
{
    auto screen = controller("Page");
    show(screen);
    auto left = std::make_shared<UIView>(CGRectMake(0, 100, 35, 44));
    // left clips to its 35-point width, so close, which starts at x = 43, lies wholly outside and
    // is hidden even though it is in the tree.
    left->setClipsToBounds(true);
    auto back = std::make_shared<UILabel>(CGRectMake(0, 0, 35, 44));
    back->setText("返回");
    auto close = std::make_shared<UILabel>(CGRectMake(43, 0, 35, 44));
    close->setText("关闭");
    left->addSubview(back);
    left->addSubview(close);
    screen->view()->addSubview(left);

    SimulatedUser user;
    EXPECT_TRUE(user.sees("返回"));
    EXPECT_FALSE(user.sees("关闭"));
    // Widening left to 78 = 43 + 35 brings close fully inside the clip.
    left->setFrame(CGRectMake(0, 100, 78, 44));
    EXPECT_TRUE(user.sees("关闭"));
}

TEST_F(UiTest, WhatAPersonSeesLeavesOutTheScreenAnOpaqueFullScreenPresentationCovers)
{
    auto chat = controller("Chat");
    show(chat);
    auto below = std::make_shared<UILabel>(CGRectMake(0, 100, 200, 40));
    below->setText("聊天记录");
    chat->view()->addSubview(below);

    // A see-through presentation with an opaque part smaller than the screen: both are seen.
    auto sheet = controller("Sheet");
    chat->presentViewController(sheet, false);
    sheet->view()->setBackgroundColor(UIColor::clearColor());
    // The panel spans y = 400 to 667: the full width but not the full height, so the chat stays
    // visible.
    auto panel = std::make_shared<UILabel>(CGRectMake(0, 400, 375, 267));
    panel->setText("面板");
    panel->setBackgroundColor(UIColor::whiteColor());
    sheet->view()->addSubview(panel);
    SimulatedUser user;
    // Streaming screenText into the failure message shows what was actually seen.
    EXPECT_TRUE(user.sees("聊天记录")) << user.screenText();
    EXPECT_TRUE(user.sees("面板"));

    // An opaque view as large as the screen, inside the presented one: the chat is hidden.
    panel->setFrame(CGRectMake(0, 0, 375, 667));
    EXPECT_FALSE(user.sees("聊天记录")) << user.screenText();
    EXPECT_TRUE(user.sees("面板"));
    // Dismissal brings the chat back into view.
    sheet->dismissViewControllerAnimated(false);
    EXPECT_TRUE(user.sees("聊天记录"));
}
