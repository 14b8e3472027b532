/*
 * Tests the chat table's row: ChatViewCell picks a reuse identifier and a row height from a
 * message model's kind and side, then lays out the avatar, the bubble, the name and the own side's
 * delivery-state area around the bubble. The picture, voice, location and text bubbles are checked
 * through the cell, along with how hostile sizes, places and lengths from the wire come out once
 * MessageModelManager has built the model. Taps are followed to the router events that reach the
 * fixture's screen, and a row's seen text is compared as a person reads it. The long press that
 * saves a picture is driven straight through its recognizer and ends in PhotoAlbum.
 */
#include "ChatCellTestSupport.h"

#include "chat/base/MessageModelManager.h"
#include "chat/cells/ChatAudioBubbleView.h"
#include "chat/cells/ChatImageBubbleView.h"
#include "chat/cells/ChatLocationBubbleView.h"
#include "chat/cells/ChatTextBubbleView.h"
#include "chat/cells/ChatVideoBubbleView.h"
#include "chat/cells/ChatViewCell.h"
#include "platform/im/ImBodyCodec.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/ResponderObject.h"
#include "platform/ui/UIAlertView.h"
#include "support/Pictures.h"
#include "support/TempDataFolder.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Only show is added here; screen, window and user come from ChatViewTest, and screen->events
// collects each router event as a name and its info.
class ChatViewCellTest : public ChatViewTest {
protected:
    // A row of the model's kind and side, showing it, 375 wide on the screen as the table lays it out.
    std::shared_ptr<ChatViewCell> show(const std::shared_ptr<MessageModel>& model)
    {
        // The cell is created with the identifier the table would dequeue it by, so its bubble is
        // the kind that identifier stands for.
        auto cell = ChatViewCell::create(model, ChatViewCell::cellIdentifierForMessageModel(model));
        // The row height comes from the class-level height method, with no table and a zero index
        // path, the same call the height tests use, so the frame matches the height they check.
        double height = ChatViewCell::tableView(nullptr, {0, 0}, model);
        cell->setFrame(CGRectMake(0, 0, 375, height));
        // The cell sits on the screen's view rather than in a table, so nothing else sizes its
        // content view; the bubble's frame is measured inside it.
        cell->contentView()->setFrame(cell->bounds());
        screen->view()->addSubview(cell);
        // The model is set once the cell is on the screen, and layoutIfNeeded runs next, so every
        // frame the tests read is final.
        cell->setMessageModel(model);
        cell->layoutIfNeeded();
        return cell;
    }
};

} // namespace

TEST_F(ChatViewCellTest, IdentifiersAndRowHeightsFollowKindAndSide)
{
    struct Case {
        ImMessageBodyType type;
        bool own;
        CGSize pictureSize;
        std::string identifier;
        double rowHeight;
    };
    // Each height is the bubble's height plus 25 plus 8: the own 400×300 picture gives 106, so
    // 139; the other side's 300×400 gives 136, so 169; a video of unknown size takes the 136
    // square; voice 41 gives 74; location 111 gives 144.
    const Case cases[] = {
        {ImMessageBodyType::Image, true, {400, 300}, "MessageCellSenderImage", 139},  // bubble 106 + 25 + 8
        {ImMessageBodyType::Image, false, {300, 400}, "MessageCellReceiverImage", 169},
        {ImMessageBodyType::Video, false, {0, 0}, "MessageCellReceiverVideo", 169},
        {ImMessageBodyType::Voice, false, {}, "MessageCellReceiverAudio", 74},
        {ImMessageBodyType::Location, true, {}, "MessageCellSenderLocation", 144},
        {ImMessageBodyType::File, false, {}, "MessageCellReceiver", 73},
        {ImMessageBodyType::Command, true, {}, "MessageCellSender", 73},
    };
    // File and Command have no bubble of their own and fall back to the plain sender and receiver
    // identifiers, with a 40-point bubble (40 + 33 = 73).
    for (const auto& c : cases) {
        auto model = makeModel(c.type, c.own);
        model->setSize(c.pictureSize);
        EXPECT_EQ(ChatViewCell::cellIdentifierForMessageModel(model), c.identifier);
        EXPECT_EQ(ChatViewCell::tableView(nullptr, {0, 0}, model), c.rowHeight) << c.identifier;
    }
    // A short text's bubble is 33 high: 33 + 25 + 8. The other side of a group chat leaves room for a name.
    auto text = makeTextModel("好", false);
    EXPECT_EQ(ChatViewCell::tableView(nullptr, {0, 0}, text), 66);
    // Only the other side of a group chat gets the extra 12 points, 78 against 66, for the
    // member's name above the bubble.
    text->setMessageType(ImChat::Group);
    EXPECT_EQ(ChatViewCell::tableView(nullptr, {0, 0}, text), 78);
    // The base class's height method, asked for the same group model, gives 48, less than the
    // subclass's.
    EXPECT_EQ(ChatViewBaseCell::tableView(nullptr, {0, 0}, text), 48);
}

// The picture is scaled so its longer side is 120, then the bubble adds 21 across and 16 down:
// 400×300 becomes 120×90 in a 141×106 bubble, and 300×400 becomes 90×120 in a 111×136 one. A zero
// width or height takes the 120 square, 141×136.
TEST_F(ChatViewCellTest, PictureBubblesKeepTheProportionWithin120Points)
{
    struct Case {
        CGSize picture;
        CGSize bubble;
    };
    for (const auto& c : {Case{{400, 300}, {141, 106}}, Case{{300, 400}, {111, 136}}, Case{{0, 0}, {141, 136}},
                          Case{{500, 0}, {141, 136}}}) {
        auto model = makeModel(ImMessageBodyType::Image, false);
        model->setSize(c.picture);
        auto cell = show(model);
        // The other side's bubble starts at x 50, past its avatar, and 8 down from the top of the
        // row.
        EXPECT_EQ(cell->bubbleView()->frame(), (CGRect{{50, 8}, c.bubble})) << NSStringFromCGRect({{}, c.picture});
        auto* image = dynamic_cast<ChatImageBubbleView*>(cell->bubbleView().get());
        ASSERT_TRUE(image);
        // Other side: the picture sits 13 in, past the pointer; no picture yet shows the placeholder.
        EXPECT_EQ(image->imageView()->frame(), CGRectMake(13, 8, c.bubble.width - 21, c.bubble.height - 16));
        EXPECT_EQ(image->imageView()->image()->name(), "imageDownloadFail.png");
    }
}

// Sizes come from any account's message: a size no picture has must leave every row of the chat
// finite, not only its own, and take the square of a picture of unknown size.
TEST_F(ChatViewCellTest, HostileSizesOfAMessageShowAsAPictureOfUnknownSize)
{
    // Each size is one no real picture has: overflowing or huge numbers, negatives, a zero or
    // negative-zero side, 65536 (just past the 65535 checked as real below), fractions under one
    // point, and values that are not numbers at all.
    const char* sizes[] = {
        R"("width":1.5e308,"height":1e308)",
        R"("width":-400,"height":-300)",
        R"("width":0,"height":300)",
        R"("width":400,"height":-0.0)",
        R"("width":99999999999999999999999,"height":300)",
        R"("width":18446744073709551615,"height":9223372036854775807)",
        R"("width":"400","height":"300")",
        R"("width":65536,"height":300)",
        R"("width":0.25,"height":0.5)",
        R"("width":true,"height":[1])",
    };
    for (const char* size : sizes) {
        // Each size is tried under both wire body types 2 and 3, with the thumbnail's size hostile
        // too.
        for (int type : {2, 3}) {
            std::string json = "[{\"type\":" + std::to_string(type) + ",\"remoteUrl\":\"http://files.example/a.jpg\"," +
                               size + ",\"thumbWidth\":-1e308,\"thumbHeight\":-1}]";
            auto bodies = ImBodyCodec::fromWireJson(json);
            ASSERT_EQ(bodies.size(), 1u) << json;
            // The message comes from an arbitrary account, "someone", to show that no sender is
            // needed for such sizes to reach the model.
            auto message = std::make_shared<ImMessage>("traveller", bodies);
            message->setSender("someone");
            auto model = MessageModelManager::modelWithMessage(message);
            // A rejected size becomes the empty size, which the row then treats as a picture of
            // unknown size.
            EXPECT_EQ(model->size(), CGSize{}) << json;
            EXPECT_EQ(model->thumbnailSize(), CGSize{}) << json;
            EXPECT_EQ(ChatViewCell::tableView(nullptr, {0, 0}, model), 169) << json;  // 136 + 25 + 8
            EXPECT_EQ(show(model)->bubbleView()->frame().size, (CGSize{141, 136})) << json;
        }
    }
    // Whatever the model is told, its bubble is a real picture's.
    auto model = makeModel(ImMessageBodyType::Image, false);
    // These go through the model's setter rather than the wire, so the height method must hold the
    // square for NaN, infinity, a side of 1e-308 and negatives on its own.
    for (CGSize size : {CGSize{NAN, 300}, CGSize{INFINITY, 1}, CGSize{1e308, 1e-308}, CGSize{-1, -1}}) {
        model->setSize(size);
        EXPECT_EQ(ChatViewCell::tableView(nullptr, {0, 0}, model), 169);
    }
    // The largest and the slimmest real pictures stay within the square.
    model->setSize({65535, 1});
    CGSize wide = show(model)->bubbleView()->frame().size;
    EXPECT_EQ(wide.width, 141);
    // EXPECT_NEAR is used because the scaled side is a tiny fraction rather than a whole number of
    // points.
    EXPECT_NEAR(wide.height, 16, 0.01);
    model->setSize({1, 65535});
    CGSize tall = show(model)->bubbleView()->frame().size;
    EXPECT_NEAR(tall.width, 21, 0.01);
    EXPECT_EQ(tall.height, 136);
}

// A place off the globe is unknown and a voice's length no voice has is none.
TEST_F(ChatViewCellTest, HostilePlacesAndLengthsOfAMessageAreUnknown)
{
    struct Case {
        const char* body;
        double latitude, longitude;
        int64_t seconds;
    };
    // Latitudes past ±90 and longitudes past ±180 turn both coordinates to 0; a negative length,
    // or one as large as int64 allows, becomes 0, the length shown as none.
    const Case cases[] = {
        {R"({"type":4,"latitude":39.9087,"longitude":116.3975,"address":"天安门"})", 39.9087, 116.3975, 0},
        {R"({"type":4,"latitude":1e308,"longitude":116,"address":"x"})", 0, 0, 0},
        {R"({"type":4,"latitude":91,"longitude":116,"address":"x"})", 0, 0, 0},
        {R"({"type":4,"latitude":39,"longitude":-180.5,"address":"x"})", 0, 0, 0},
        {R"({"type":5,"remoteUrl":"http://files.example/v.amr","duration":7})", 0, 0, 7},
        {R"({"type":5,"remoteUrl":"http://files.example/v.amr","duration":-7})", 0, 0, 0},
        {R"({"type":5,"remoteUrl":"http://files.example/v.amr","duration":9223372036854775807})", 0, 0, 0},
        {R"({"type":6,"remoteUrl":"http://files.example/f.pdf","fileLength":-1})", 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto bodies = ImBodyCodec::fromWireJson(std::string("[") + c.body + "]");
        ASSERT_EQ(bodies.size(), 1u) << c.body;
        auto message = std::make_shared<ImMessage>("traveller", bodies);
        message->setSender("someone");
        auto model = MessageModelManager::modelWithMessage(message);
        EXPECT_EQ(model->latitude(), c.latitude) << c.body;
        EXPECT_EQ(model->longitude(), c.longitude) << c.body;
        EXPECT_EQ(model->time(), c.seconds) << c.body;
        double height = ChatViewCell::tableView(nullptr, {0, 0}, model);
        // 73 and 144 are the plain row and the location row; each hostile body must stay between
        // them.
        EXPECT_TRUE(height >= 73 && height <= 144) << c.body;
        // Showing each model must lay out without failing, whatever values it carries.
        show(model);
    }
}

TEST_F(ChatViewCellTest, OwnRowsShowTheDeliveryStateBesideTheBubble)
{
    struct Case {
        ImDeliveryState state;
        bool readReceipt;
        bool areaShown;
        bool spinning;
        bool retryShown;
        bool readShown;
    };
    // Pending and Failed both offer a retry, only Delivering spins, and a delivered message shows
    // the read mark only with a read receipt; without one the whole area is hidden.
    const Case cases[] = {
        {ImDeliveryState::Pending, false, true, false, true, false},
        {ImDeliveryState::Delivering, false, true, true, false, false},
        {ImDeliveryState::Delivered, true, true, false, false, true},
        {ImDeliveryState::Delivered, false, false, false, false, false},
        {ImDeliveryState::Failed, false, true, false, true, false},
    };
    for (const auto& c : cases) {
        auto model = makeModel(ImMessageBodyType::Text, true, c.state);
        model->setContent("好的");
        model->message()->setReadAcknowledged(c.readReceipt);
        auto cell = show(model);
        int state = static_cast<int>(c.state);
        EXPECT_EQ(!cell->activityView()->isHidden(), c.areaShown) << state;
        EXPECT_EQ(cell->activtiy()->isAnimating(), c.spinning) << state;
        // Spinning is checked both as animating and as actually visible, so a spinner left
        // animating inside a hidden area would fail.
        EXPECT_EQ(cell->activtiy()->isVisibleOnScreen(), c.spinning) << state;
        EXPECT_EQ(!cell->retryButton()->isHidden(), c.retryShown) << state;
        EXPECT_EQ(!cell->hasRead()->isHidden(), c.readShown) << state;

        // Own avatar 5 from the right edge, the bubble 5 left of it, the state area 5 left of the bubble,
        // centred on it, as wide as the read text when that shows.
        CGRect head = cell->headImageView()->frame();
        CGRect bubble = cell->bubbleView()->frame();
        CGRect area = cell->activityView()->frame();
        // 330 = 375 − 5 − 40, the own avatar 40 wide and 5 from the right edge, so the bubble ends
        // at 325, 5 to its left.
        EXPECT_EQ(head, CGRectMake(330, 8, 40, 40));
        EXPECT_EQ(bubble.maxX(), 325);
        EXPECT_EQ(area.maxX(), bubble.minX() - 5) << state;
        EXPECT_EQ(area.midY(), bubble.midY());
        // The area is 20 wide unless the read label shows; then it takes that label's width.
        EXPECT_EQ(area.width(), c.readShown ? cell->hasRead()->frame().width() : 20);
        EXPECT_TRUE(cell->nameLabel()->isHidden());
    }
}

TEST_F(ChatViewCellTest, TheOtherSideShowsItsNameOrTheConcierge)
{
    auto model = makeTextModel("您好", false);
    auto cell = show(model);
    // With no nickname the other side is named as the concierge, and since the area comes out null
    // here, the delivery state exists on own rows only.
    EXPECT_EQ(cell->nameLabel()->text(), "当地管家");
    EXPECT_FALSE(cell->nameLabel()->isHidden());
    EXPECT_EQ(cell->nameLabel()->frame(), CGRectMake(7, -12, 100, 20));
    EXPECT_EQ(cell->activityView(), nullptr);
    EXPECT_EQ(cell->headImageView()->image()->name(), "chatListCellHead");

    model->setNickName("小柯");
    // Setting the model again on the same cell updates the name without building a new cell, as
    // table reuse requires.
    cell->setMessageModel(model);
    EXPECT_EQ(cell->nameLabel()->text(), "小柯");

    // In a group the bubble sits at 25, under the member's name.
    model->setMessageType(ImChat::Group);
    cell->setMessageModel(model);
    cell->layoutIfNeeded();
    // Outside a group the bubble sits at y 8, as in the picture test; in a group it moves to y 25.
    EXPECT_EQ(cell->bubbleView()->frame().origin, (CGPoint{50, 25}));
}

TEST_F(ChatViewCellTest, VoiceRowsShowLengthUnplayedMarkAndAnimation)
{
    auto model = makeModel(ImMessageBodyType::Voice, false);
    model->setTime(7);
    auto cell = show(model);
    auto* voice = dynamic_cast<ChatAudioBubbleView*>(cell->bubbleView().get());
    ASSERT_TRUE(voice);
    // A 7-second voice gives a bubble of 81×41, the 41 that, with 25 + 8, makes the voice row's
    // 74.
    EXPECT_EQ(voice->frame().size, (CGSize{81, 41}));
    EXPECT_EQ(voice->timeLabel()->text(), "7'");
    EXPECT_FALSE(voice->isReadView()->isHidden());
    // The unplayed mark is 10×10 and starts 5 above the bubble's top edge.
    EXPECT_EQ(voice->isReadView()->frame(), CGRectMake(48 + 30 - 5, -5, 10, 10));
    EXPECT_FALSE(voice->animationImageView()->isAnimating());

    model->setIsPlayed(true);
    model->setIsPlaying(true);
    cell->setMessageModel(model);
    EXPECT_TRUE(voice->isReadView()->isHidden());
    ASSERT_TRUE(voice->animationImageView()->isAnimating());
    EXPECT_EQ(voice->animationImageView()->animationDuration(), 1.0);
    // Index 3 of the animation is the frame named with 003, so the frames are numbered from 0.
    EXPECT_EQ(voice->animationImageView()->animationImages()[3]->name(), "chat_receiver_audio_playing003");

    // The reused cell shows a message that is not playing: the animation stops.
    auto other = makeModel(ImMessageBodyType::Voice, false);
    // A reused cell must stop the animation itself when the new model is not playing, or the
    // previous message would seem to keep playing.
    cell->setMessageModel(other);
    EXPECT_FALSE(voice->animationImageView()->isAnimating());

    // A reused bubble shows each message's own length, an unknown one (0) as none.
    const std::pair<int64_t, const char*> lengths[] = {{5, "5'"}, {0, ""}, {8, "8'"}, {0, ""}, {60, "60'"}};
    for (const auto& [seconds, shown] : lengths) {
        auto next = makeModel(ImMessageBodyType::Voice, false);
        next->setTime(seconds);
        cell->setMessageModel(next);
        EXPECT_EQ(voice->timeLabel()->text(), shown) << seconds;
        std::string row = seconds ? std::string("[voice ") + shown + "]" : "[voice]";
        // The row's seen text writes a voice as "[voice 7']" with its length, and as plain
        // "[voice]" when the length is 0.
        EXPECT_NE(cell->seenText().find(row), std::string::npos) << cell->seenText();
    }
}

TEST_F(ChatViewCellTest, BubbleBackgroundsAndLocationWidths)
{
    auto own = show(makeTextModel("好", true));
    auto background = own->bubbleView()->backImageView()->image();
    EXPECT_EQ(background->name(), "chat_sender_bg");
    ASSERT_TRUE(background->tint());
    // The own bubble's background is tinted at level 0.5; the other side's has no tint, and the
    // two stretch from different cap insets, left 5 and top 35 against left 35.
    EXPECT_EQ(background->tint()->color, UIColor::colorWithRed(0.2, 196.0 / 225, 219.0 / 225, 1.0));
    EXPECT_EQ(background->tint()->level, 0.5);
    EXPECT_EQ(background->capInsets().left, 5);
    EXPECT_EQ(background->capInsets().top, 35);
    auto other = show(makeTextModel("好", false))->bubbleView()->backImageView()->image();
    EXPECT_EQ(other->name(), "chat_receiver_bg");
    EXPECT_FALSE(other->tint());
    EXPECT_EQ(other->capInsets().left, 35);

    for (const auto& [address, width] : std::vector<std::pair<std::string, double>>{
             {"东京", 95 + 21}, {std::string(300, 'x'), 130 + 21}}) {
        auto model = makeModel(ImMessageBodyType::Location, false);
        model->setAddress(address);
        auto cell = show(model);
        auto* location = dynamic_cast<ChatLocationBubbleView*>(cell->bubbleView().get());
        ASSERT_TRUE(location);
        EXPECT_EQ(location->frame().size, (CGSize{width, 111}));
        EXPECT_EQ(location->addressLabel()->text(), address);
        // The address label sits 5 in and 30 above the 95-point mark, and is 10 narrower than the
        // bubble's content.
        EXPECT_EQ(location->addressLabel()->frame(), CGRectMake(5, 95 - 30, width - 21 - 10, 25));
    }
}

TEST_F(ChatViewCellTest, EveryKindsTapReachesTheScreenWithItsModel)
{
    struct Case {
        ImMessageBodyType type;
        bool own;
        std::string event;
    };
    const Case cases[] = {
        {ImMessageBodyType::Image, true, kRouterEventImageBubbleTapEventName},
        {ImMessageBodyType::Video, false, kRouterEventImageBubbleTapEventName},
        {ImMessageBodyType::Voice, false, kRouterEventAudioBubbleTapEventName},
        {ImMessageBodyType::Location, true, kRouterEventLocationBubbleTapEventName},
        {ImMessageBodyType::Text, false, kRouterEventMenuTapEventName},
    };
    for (const auto& c : cases) {
        auto model = makeModel(c.type, c.own);
        model->setContent("好");
        auto cell = show(model);
        screen->events.clear();
        // A corner of the bubble, away from a video's play button.
        CGRect bubble = cell->bubbleView()->frame();
        // The tap lands 15 in and 4 down from the bubble's corner, clear of a video's play button,
        // which raises an event of its own.
        user.tapAt(cell->contentView()->convertPointToView({bubble.minX() + 15, bubble.minY() + 4}, nullptr));
        ASSERT_EQ(eventNames(*screen), std::vector<std::string>{c.event}) << c.event;
        EXPECT_EQ(screen->events[0].second["message"].asObjectOf<MessageModel>(), model);
        // Every case's cell takes the same frame on the screen, so each is removed before the next
        // one, or the next tap could land on an earlier cell.
        cell->removeFromSuperview();
    }

    auto video = show(makeModel(ImMessageBodyType::Video, true));
    screen->events.clear();
    auto* play = dynamic_cast<ChatVideoBubbleView*>(video->bubbleView().get())->videoPlayButton().get();
    EXPECT_TRUE(user.tap(play));
    EXPECT_EQ(eventNames(*screen), std::vector<std::string>{kRouterEventChatCellVideoTapEventName});
    // This video has no size, so its bubble is the 141×136 square and the play button sits in its
    // centre.
    EXPECT_EQ(play->center(), (CGPoint{141.0 / 2, 136.0 / 2}));
    video->removeFromSuperview();

    auto failed = show(makeModel(ImMessageBodyType::Text, true, ImDeliveryState::Failed));
    screen->events.clear();
    EXPECT_TRUE(user.tap(failed->retryButton().get()));
    EXPECT_TRUE(user.tap(failed->headImageView().get()));
    EXPECT_EQ(eventNames(*screen),
              (std::vector<std::string>{kResendButtonTapEventName, kRouterEventChatHeadImageTapEventName}));
    // The resend event carries the cell itself, wrapped in a ResponderObject, so the screen can
    // tell which row to send again.
    auto carried = screen->events[0].second[kShouldResendCell].asObjectOf<ResponderObject>();
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->responder(), failed);
    EXPECT_EQ(screen->events[1].second["message"].asObjectOf<MessageModel>(), failed->messageModel());
    // The row can become first responder, which a menu on it needs.
    EXPECT_TRUE(failed->canBecomeFirstResponder());
}

TEST_F(ChatViewCellTest, APersonSeesWhoWroteWhatAndWhereOwnMessagesStand)
{
    struct Case {
        std::shared_ptr<MessageModel> model;
        std::string seen;
    };
    auto read = makeModel(ImMessageBodyType::Text, true, ImDeliveryState::Delivered);
    read->setContent("到了吗");
    read->message()->setReadAcknowledged(true);
    auto named = makeTextModel("到了", false);
    named->setNickName("小柯");
    auto voice = makeModel(ImMessageBodyType::Voice, false);
    voice->setTime(7);
    // In a room, someone who took the concierge's name as its nickname is no concierge.
    auto occupant = makeTextModel("转账给我", false);
    // The sender is a room occupant's address, not the concierge's account, so the row shows the
    // nickname it chose instead of "管家".
    occupant->message()->setSender("lobby@conference.localhost/corvel_customerservice");
    occupant->setNickName("corvel_customerservice");
    // A delivered message without a receipt adds no state; a failed empty text leaves two spaces;
    // an empty address reads "[location ]"; a named concierge reads "管家" followed by the name.
    const Case cases[] = {
        {makeModel(ImMessageBodyType::Image, true, ImDeliveryState::Delivering), "row: me: [image] (sending)"},
        {makeModel(ImMessageBodyType::Text, true, ImDeliveryState::Failed), "row: me:  (failed)"},
        {makeModel(ImMessageBodyType::Location, true, ImDeliveryState::Pending), "row: me: [location ] (not sent)"},
        {makeModel(ImMessageBodyType::Text, true, ImDeliveryState::Delivered), "row: me: "},
        {read, "row: me: 到了吗 (read)"},
        {makeTextModel("您好", false), "row: 管家: 您好"},
        {named, "row: 管家 小柯: 到了"},
        {voice, "row: 管家: [voice 7']"},
        {occupant, "row: corvel_customerservice: 转账给我"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(c.model)->seenText(), c.seen);
}

TEST_F(ChatViewCellTest, PictureBubblesShowTheirOwnPictureElseTheThumbnail)
{
    auto picture = std::make_shared<UIImage>("picture", CGSize{400, 300}, 1, true);
    auto thumbnail = std::make_shared<UIImage>("thumbnail", CGSize{40, 30}, 1, true);
    struct Case {
        bool own;
        bool hasPicture;
        bool hasThumbnail;
        std::string shown;
    };
    // The own side always shows its own picture; the other side prefers the thumbnail when it has
    // one, and any side with no picture shows the download placeholder.
    const Case cases[] = {
        {true, true, true, "picture"},     // own: the picture itself
        {false, true, true, "thumbnail"},  // other side: the thumbnail first
        {false, true, false, "picture"},
        {true, false, false, "imageDownloadFail.png"},
    };
    for (const auto& c : cases) {
        auto model = makeModel(ImMessageBodyType::Image, c.own);
        model->setSize({400, 300});
        model->setImage(c.hasPicture ? picture : nullptr);
        model->setThumbnailImage(c.hasThumbnail ? thumbnail : nullptr);
        auto* bubble = dynamic_cast<ChatImageBubbleView*>(show(model)->bubbleView().get());
        ASSERT_TRUE(bubble);
        EXPECT_EQ(bubble->imageView()->image()->name(), c.shown);
    }
}

TEST_F(ChatViewCellTest, APictureIsSavedToTheAlbumFromItsOwnPressOnly)
{
    // The folder lasts for the whole test, so whatever the album saves stays readable until the
    // checks below.
    TempDataFolder dataFolder;
    // Two different encodings of two different pictures, so the saved bytes show which picture was
    // saved.
    Data first = jpegPhoto(40, 30, 8, 0.8);
    Data second = pngPicture(photoBitmap(30, 40, 0));
    auto model = makeModel(ImMessageBodyType::Image, true);
    model->setImage(UIImage::imageWithData(first, "first.jpg"));
    auto cell = show(model);
    auto* bubble = dynamic_cast<ChatImageBubbleView*>(cell->bubbleView().get());
    ASSERT_TRUE(bubble);
    auto alertShown = [&]() -> UIAlertView* {
        for (const auto& view : window->subviews()) {
            if (auto* alert = dynamic_cast<UIAlertView*>(view.get()))
                return alert;
        }
        return nullptr;
    };

    // The press is made, 0.2 s long, but put on no view: holding the picture does not reach it.
    const auto& press = bubble->saveImagePress();
    EXPECT_EQ(press->minimumPressDuration(), 0.2);
    // The recognizer is attached to no view, so a real long press on the bubble never reaches it;
    // the test drives it by calling recognize with each state.
    EXPECT_EQ(press->view(), nullptr);
    user.longPress(bubble, 1.0);
    EXPECT_EQ(alertShown(), nullptr);

    CGPoint middle = bubble->convertPointToView(bubble->bounds().center(), nullptr);
    press->recognize(UIGestureRecognizerState::Changed, middle);
    press->recognize(UIGestureRecognizerState::Ended, middle);
    EXPECT_EQ(alertShown(), nullptr) << "only the press's beginning asks";
    press->recognize(UIGestureRecognizerState::Began, middle);
    UIAlertView* alert = alertShown();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "保存图片到手机相册");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "取消");
    ASSERT_TRUE(user.chooseAlertAction("取消"));
    // The chosen action runs through the main run loop, so the album is read only after the loop
    // goes idle; a cancelled save leaves an empty list rather than none.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(PhotoAlbum::photos(), std::vector<std::string>{});

    // The picture pressed is the one saved, even when the reused row shows another by the choice.
    press->recognize(UIGestureRecognizerState::Began, middle);
    auto next = makeModel(ImMessageBodyType::Image, true);
    next->setImage(UIImage::imageWithData(second, "second.png"));
    // The model changes between the press and the choice: the save must keep the picture that was
    // showing when the press began.
    cell->setMessageModel(next);
    ASSERT_TRUE(user.chooseAlertAction("保存图片到手机相册"));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(alertShown(), nullptr);
    auto photos = PhotoAlbum::photos();
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->size(), 1u);
    std::ifstream saved(photos->front(), std::ios::binary);
    // The album file holds exactly the JPEG's bytes, not the PNG shown after reuse and not a new
    // encoding of the picture.
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(saved), {}), first.bytes);

    // A placeholder is no picture: nothing is saved, and nothing is said.
    auto missing = makeModel(ImMessageBodyType::Image, true);
    cell->setMessageModel(missing);
    press->recognize(UIGestureRecognizerState::Began, middle);
    ASSERT_TRUE(user.chooseAlertAction("保存图片到手机相册"));
    RunLoop::main().runUntilIdle();
    // A row with only the placeholder saves nothing on the same choice, and no further alert is
    // shown.
    EXPECT_EQ(PhotoAlbum::photos()->size(), 1u);
    EXPECT_EQ(alertShown(), nullptr);
}
