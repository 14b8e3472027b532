/*
 * Runs one chat screen: a table of time rows and message rows built from the conversation's
 * history and from live events, a toolbar for text, voice and media, and the chat service's
 * listener callbacks. History is read in pages on the screen's own dispatch queue, where the
 * models are built, and is then applied on the main thread through onQueue and onMain. addMessage,
 * pageLoaded, reloadData and the delete path keep messages_, shownIds_, unsettled_ and
 * listGeneration_ in step, so each message shows once whatever order pages and arrivals come in.
 * dataSource_ interleaves time rows with message rows, and chatTagDate_ holds the time of the last
 * time row emitted. Receipts and read marks depend on whether the screen is visible and on the
 * application state. Room, group, call and session events are handed to ChatRoomHandler.
 */
#include "chat/screen/ChatViewController.h"

#include "chat/media/ChatMediaHandler.h"

#include "core/base/AppConfig.h"
#include "core/store/UserInfoModel.h"
#include "chat/base/MessageModelManager.h"
#include "chat/cells/ChatAudioBubbleView.h"
#include "chat/cells/ChatImageBubbleView.h"
#include "chat/cells/ChatLocationBubbleView.h"
#include "chat/cells/ChatTextBubbleView.h"
#include "chat/cells/ChatTimeCell.h"
#include "chat/cells/ChatVideoBubbleView.h"
#include "chat/cells/ChatViewCell.h"
#include "chat/input/ChatBarMoreView.h"
#include "chat/media/ChatPhotoPicker.h"
#include "chat/media/MessageReadManager.h"
#include "chat/screen/ChatRoomHandler.h"
#include "chat/screen/ChatSendHelper.h"
#include "chat/screen/NSDateCategory.h"
#include "chat/voice/AudioRecorderUtil.h"
#include "chat/voice/ChatDeviceManager.h"
#include "chat/voice/VoiceError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AVAudioSession.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/ui/ResponderObject.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace {

// Reuse identifier for time rows; message rows use per-model identifiers from ChatViewCell.
const char* const kTimeCellIdentifier = "MessageCellTime";
// Compared with a row's nickname in messageCell; for a message from the concierge, the next
// constant replaces it.
const char* const kDispatcherNickname = "调度员";
const char* const kConciergeNickname = "当地管家";
// Observed in observeNotifications; its object names the group to clear.
const char* const kRemoveAllMessagesNotification = "RemoveAllMessages";
// Past this many seconds between two messages a time row separates them.
constexpr double kTimeRowGap = 60;
// The bound of a page that ends at the newest message. Not "now": the history holds messages
// stamped up to a minute ahead of this clock (the sender's clock may run ahead), and a later clock
// change may put any of them in the future.
constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();

// The view and the table both use this colour for their backgrounds.
UIColor chatBackground()
{
    return UIColor::colorWithRed(248 / 255.0, 248 / 255.0, 248 / 255.0, 1);
}

// Every service call in this file goes through the shared client's chat service.
ImChatService& chatService()
{
    return ImClient::shared().chatService();
}

std::string localized(const std::string& key)
{
    return Bundle::mainBundle().localizedStringForKey(key, "");
}

} // namespace

// Creation and lifetime

ChatViewController::ChatViewController(const std::string& chatter, ImChatType conversationType)
    : chatter_(chatter)
    , conversationType_(conversationType)
    , conversation_(chatService().openConversation(chatter, conversationType))
{
    // Opening the screen marks the whole conversation read before any row is shown.
    conversation_->markAllRead(true);
}

std::shared_ptr<ChatViewController> ChatViewController::initWithChatter(const std::string& chatter,
                                                                        ImChatType conversationType)
{
    return std::make_shared<ChatViewController>(chatter, conversationType);
}

std::shared_ptr<ChatViewController> ChatViewController::initWithChatter(const std::string& chatter,
                                                                        const UserInfoModel& sendUser,
                                                                        const Value& travelType)
{
    // The variant that takes user info always opens a single chat.
    auto screen = initWithChatter(chatter, ImChat::Single);
    screen->sendUserInfo_ = UserInfoModel::initWithUserInfo(sendUser);
    // A travel type that is not a non-empty string falls back to defaultTravelType. The result
    // becomes queueName in the extension built by setMessageExt.
    bool usable = travelType.isString() && !travelType.asString().empty();
    screen->userTravelType_ = usable ? travelType.asString() : defaultTravelType;
    return screen;
}

ChatViewController::~ChatViewController()
{
    // Delegates and data sources are cleared before the views are released, so a view that
    // something else still holds no longer points back at this screen.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
        tableView_.reset();
    }
    if (slimeView_) {
        slimeView_->setDelegate({});
        slimeView_.reset();
    }
    if (chatToolBar_) {
        chatToolBar_->setDelegate({});
        chatToolBar_.reset();
    }
    // Playback is stopped on the shared device manager, which outlives the screen.
    ChatDeviceManager::sharedInstance().stopPlaying();
    // Removes the blocks registered under observer_, both the ones added in this file and the ones
    // handed to ChatRoomHandler::observe.
    NotificationCenter::defaultCenter().removeObserver(observer_.get());
    chatService().removeListener(this);
    chatService().removeCallListener(this);
    // The room is left unless isKicked_ is set. Per ChatRoomHandler, that flag marks a screen the
    // service already took out of its room.
    if (conversationType_ == ImChat::Room && !isKicked_)
        ChatRoomHandler::leaveChatroom(chatter_);
    // A picker still up would stand over whatever screen the user went back to.
    if (photoPicker_ && photoPicker_->hasImagePicker())
        photoPicker_->imagePicker()->dismissViewControllerAnimated(false);
    // The queue may still hold receipts to send; it finishes them on its own thread rather than
    // making the main thread wait for them.
    if (auto queue = std::move(messageQueue_))
        queue->async([queue] {});
}

std::shared_ptr<ChatViewController> ChatViewController::self()
{
    // Needs the screen to be owned by a shared_ptr, as initWithChatter makes it; calling it from
    // the constructor fails.
    return std::static_pointer_cast<ChatViewController>(shared_from_this());
}

std::weak_ptr<ChatViewController> ChatViewController::weakSelf()
{
    return self();
}

bool ChatViewController::canShowHints()
{
    // Hints may show when the screen is in a navigation stack, or when its loaded view is in a
    // window.
    return navigationController() != nullptr || (isViewLoaded() && view()->window() != nullptr);
}

DispatchQueue& ChatViewController::messageQueue()
{
    // Created lazily, once per screen; viewDidLoad calls this so the queue exists before the first
    // page asks for it.
    if (!messageQueue_)
        messageQueue_ = std::make_shared<DispatchQueue>("chat.messages");
    return *messageQueue_;
}

void ChatViewController::onQueue(std::function<void(ChatViewController&)> task)
{
    // The task holds the screen strongly, so the screen lives until the task has run. That
    // reference then passes to an empty main-queue block, so the last release, and with it the
    // destructor, happen on the main thread and not on the queue.
    messageQueue().async([screen = self(), task = std::move(task)]() mutable {
        task(*screen);
        MainQueue::post([screen = std::move(screen)] {});
    });
}

void ChatViewController::onMain(std::function<void(ChatViewController&)> task)
{
    // Holds the screen weakly: a task for a screen that has gone is dropped.
    MainQueue::post([weak = weakSelf(), task = std::move(task)] {
        if (auto screen = weak.lock())
            task(*screen);
    });
}

// Time tag

Date ChatViewController::chatTagDate()
{
    // With no tag, the reference date is the epoch, so the first message of a list gets a time row
    // (any real timestamp is far more than 60 seconds after it).
    if (!chatTagDate_)
        chatTagDate_ = Date{0};
    return *chatTagDate_;
}

void ChatViewController::clearChatTagDate()
{
    chatTagDate_.reset();
}

void ChatViewController::tagNewestShown()
{
    // The tag is set to the newest message held, so the next arrival is compared with that message
    // and not with an older page's time rows.
    if (!messages_.empty())
        chatTagDate_ = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(messages_.back()->timestampMs()));
}

void ChatViewController::tagLastTimeRow()
{
    // Takes the date of the lowest time row in the list. When there is none, the tag is cleared
    // and the next message gets a time row.
    auto last = std::find_if(dataSource_.rbegin(), dataSource_.rend(), [](const ChatRow& row) { return row.isTimeRow(); });
    if (last == dataSource_.rend())
        chatTagDate_.reset();
    else
        chatTagDate_ = last->date;
}

// Views

const std::shared_ptr<UITableView>& ChatViewController::tableView()
{
    if (tableView_)
        return tableView_;
    // The table fills the view above the toolbar; calling chatToolBar() here creates the bar first
    // if it does not exist yet.
    CGRect bounds = view()->bounds();
    double barHeight = chatToolBar()->frame().size.height;
    tableView_ = std::make_shared<UITableView>(CGRect{0, 0, bounds.size.width, bounds.size.height - barHeight},
                                               UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self()));
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self()));
    tableView_->setBackgroundColor(chatBackground());
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // The gesture holds the screen weakly, so the table, which the screen owns, does not keep the
    // screen alive.
    longPress_ = std::make_shared<UILongPressGestureRecognizer>(
        [weak = weakSelf()](UIGestureRecognizer* recognizer) {
            if (auto screen = weak.lock())
                screen->handleLongPress(recognizer);
        });
    // A press of half a second opens the row menu in handleLongPress.
    longPress_->setMinimumPressDuration(0.5);
    tableView_->addGestureRecognizer(longPress_);
    return tableView_;
}

const std::shared_ptr<SlimeRefreshView>& ChatViewController::slimeView()
{
    if (slimeView_)
        return slimeView_;
    // Placed into the table by viewDidLoad; pulling it calls onRefresh, which loads an older page.
    slimeView_ = std::make_shared<SlimeRefreshView>(view()->bounds().size.width);
    slimeView_->setDelegate(std::static_pointer_cast<SlimeRefreshDelegate>(self()));
    slimeView_->setTopInset(0);
    slimeView_->setHidesOnReturn(true);
    SlimeShape& slime = slimeView_->slime();
    slime.setFillColor(UIColor::grayColor());
    slime.setOutlineColor(UIColor::grayColor());
    slime.setOutlineWidth(1.0);
    slime.setShadowBlur(4.0);
    slime.setShadowColor(UIColor::grayColor());
    return slimeView_;
}

const std::shared_ptr<MessageToolBar>& ChatViewController::chatToolBar()
{
    if (chatToolBar_)
        return chatToolBar_;
    CGRect bounds = view()->bounds();
    double height = MessageToolBar::defaultHeight();
    // The bar sits at the foot of the view at its default height, and its flexible top margin
    // keeps it there when the view's height changes.
    chatToolBar_ = std::make_shared<MessageToolBar>(
        CGRect{0, bounds.size.height - height, bounds.size.width, height});
    chatToolBar_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleRightMargin);
    chatToolBar_->setDelegate(std::static_pointer_cast<MessageToolBarDelegate>(self()));
    // The photo and camera buttons of the panel are handled with the chat's media.
    auto moreView = std::make_shared<ChatBarMoreView>(CGRect{0, 46, bounds.size.width, 80}, isChatGroup());
    moreView->setBackgroundColor(UIColor::colorWithRed(240 / 255.0, 242 / 255.0, 247 / 255.0, 1));
    moreView->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    chatToolBar_->setMoreView(moreView);
    return chatToolBar_;
}

// View life cycle

void ChatViewController::viewDidLoad()
{
    setTitle(screenTitle);
    registerBecomeActive();
    view()->setBackgroundColor(chatBackground());
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(0);
    // The screen is a listener of the service from here on; the destructor removes it.
    chatService().addListener(std::static_pointer_cast<ImChatListener>(self()));
    observeNotifications();
    ChatDeviceManager::sharedInstance().setDelegate(std::static_pointer_cast<ChatDeviceManagerDelegate>(self()));
    messageQueue();
    // A one-shot flag read by viewWillAppear; true means the next appearance scrolls to the
    // bottom.
    isScrollToBottom_ = true;
    setupBarButtonItem();
    ChatMediaHandler::attach(*this);

    // The table is added before the toolbar, so the bar lies above it. tableView() has already
    // created the bar to measure its height.
    view()->addSubview(tableView());
    slimeView()->placeIn(*tableView());
    view()->addSubview(chatToolBar());

    auto tap = std::make_shared<UITapGestureRecognizer>([weak = weakSelf()](UIGestureRecognizer*) {
        if (auto screen = weak.lock())
            screen->keyBoardHidden();
    });
    // A tap that closes the keyboard must still reach the retry buttons and links under it.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);

    // The first page holds the newest pageSize messages and is a full load, which replaces the
    // whole list.
    loadMoreMessagesFrom(kNewest, pageSize, false);
    ChatRoomHandler::observe(*this, observer_);
    // A room is joined only after its first page has been requested; the joining overlay and the
    // join's result come through ChatRoomHandler.
    if (conversationType_ == ImChat::Room)
        ChatRoomHandler::joinChatroom(*this, chatter_);
    // Text, image and voice sends from this screen pass ext_, so it is built before the user can
    // send anything.
    setMessageExt();
    // Announced after the constructor has marked the conversation read.
    NotificationCenter::defaultCenter().post(readNotification);
}

void ChatViewController::registerBecomeActive()
{
    // On each return to the foreground, didBecomeActive rebuilds the list from the messages held.
    NotificationCenter::defaultCenter().addObserver(
        observer_, UIApplicationDidBecomeActiveNotification, [weak = weakSelf()](const Notification&) {
            if (auto screen = weak.lock())
                screen->didBecomeActive();
        });
}

void ChatViewController::observeNotifications()
{
    NotificationCenter::defaultCenter().addObserver(
        observer_, kRemoveAllMessagesNotification, [weak = weakSelf()](const Notification& notification) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // With no rows, the hint shows for any such notification, before the group check.
            if (screen->dataSource_.empty()) {
                screen->showHint(localized("message.noMessage"));
                return;
            }
            // Clearing is for group chats only, and only for the group the notification names.
            if (!screen->isChatGroup() || notification.objectValue.asString() != screen->chatter_)
                return;
            // Everything derived from the history is reset together: the held messages, the shown
            // ids, the arrivals waiting for a page, and the generation, so rows still being built
            // for those messages are dropped.
            screen->conversation_->deleteAllMessages();
            screen->messages_.clear();
            screen->shownIds_.clear();
            screen->unsettled_.clear();
            ++screen->listGeneration_;
            screen->dataSource_.clear();
            screen->clearChatTagDate();
            screen->tableView()->reloadData();
            screen->closeMenuIfPressedGone();
            screen->showHint(localized("message.noMessage"));
        });
}

void ChatViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(0);
    if (auto* navigation = navigationController())
        navigation->navigationBar().setBackgroundImage(UIImage::imageNamed("navigationbar_bg.png"));
    // When the flag is false, this appearance keeps the scroll position and re-arms the flag, so
    // the next appearance scrolls again.
    if (isScrollToBottom_)
        scrollViewToBottom(false);
    else
        isScrollToBottom_ = true;
    // Becoming visible marks the shown messages read through setIsInvisible.
    setIsInvisible(false);
}

void ChatViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(0);
    // Leaving marks the conversation read and turns off the proximity sensor; receipts then stop
    // because the screen counts as invisible.
    conversation_->markAllRead(true);
    ChatDeviceManager::sharedInstance().disableProximitySensor();
    setIsInvisible(true);
}

void ChatViewController::setupBarButtonItem()
{
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    // A negative fixed space pulls the custom back item 15 points toward the edge.
    space->setWidth(-15);
    auto container = std::make_shared<UIView>(CGRect{0, 0, 35, 44});
    auto goBack = [weak = weakSelf()](auto*) {
        if (auto screen = weak.lock())
            screen->back();
    };
    // The container's tap and the button both call back(), so a tap anywhere in the 35 by 44 area
    // goes back.
    container->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(goBack));
    auto backButton = std::make_shared<UIButton>(CGRect{11.5, 12, 12, 20});
    backButton->setBackgroundImage(UIImage::imageNamed("backIcon"), UIControlStateNormal);
    backButton->addTarget(this, goBack, UIControlEventTouchUpInside);
    container->addSubview(backButton);
    navigationItem().setLeftBarButtonItems({space, UIBarButtonItem::withCustomView(container)});

    // Group chats get a button that opens the group's details; other chats get a right button with
    // no target.
    if (isChatGroup()) {
        auto detail = std::make_shared<UIButton>(CGRect{0, 0, 60, 44});
        detail->setImage(UIImage::imageNamed("group_detail"), UIControlStateNormal);
        detail->addTarget(this, [weak = weakSelf()](UIControl*) {
            if (auto screen = weak.lock())
                ChatRoomHandler::showRoomContact(*screen);
        }, UIControlEventTouchUpInside);
        navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(detail));
        return;
    }
    auto right = std::make_shared<UIButton>(CGRect{0, 0, 44, 44});
    right->setImage(UIImage::imageNamed(""), UIControlStateNormal);
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(right));
}

// Extension

void ChatViewController::setMessageExt()
{
    // Each field is read from sendUserInfo_ through a member-function pointer, or is an empty
    // string when there is no user info.
    auto text = [this](auto field) { return sendUserInfo_ ? Value((sendUserInfo_.get()->*field)()) : Value(""); };
    std::string userId = sendUserInfo_ ? sendUserInfo_->userId() : "";
    Value weichat = Value::dictionary({
        {"userNickname", text(&UserInfoModel::nickName)},
        {"trueName", text(&UserInfoModel::userName)},
        {"phone", text(&UserInfoModel::phone)},
        {"description", "来自APP的咨询\n用户ID" + userId},
        {"queueName", userTravelType_},
    });
    // Nested as ext, then weichat, then the user's fields and the queue name.
    ext_ = Value::dictionary({{"ext", Value::dictionary({{"weichat", weichat}})}});
}

// Paging and rows

void ChatViewController::loadMoreMessagesFrom(int64_t before, int64_t count, bool append)
{
    loadPage(before, nullptr, count, append);
}

void ChatViewController::loadPage(int64_t before, std::shared_ptr<ImMessage> oldest, int64_t count, bool append)
{
    // Counts the full loads in flight. While any is pending, addMessage's arrivals stay in
    // unsettled_, so the page that lands can place them.
    if (!append)
        ++fullLoadsInFlight_;
    onQueue([before, oldest = std::move(oldest), count, append](ChatViewController& screen) {
        // With oldest given, the service pages from that message rather than from a bare
        // timestamp.
        MessageList loaded = oldest ? screen.conversation_->loadEarlier(count, *oldest)
                                    : screen.conversation_->loadEarlier(count, before);
        // An empty page still has to clear the in-flight count or flag; otherwise later pulls
        // would stay blocked and arrivals would never settle.
        if (loaded.empty()) {
            screen.onMain([append](ChatViewController& screen) { screen.pageEnded(append); });
            return;
        }
        // Models are built here on the queue; rows and time tags are made on the main thread in
        // pageLoaded.
        ModelList models = screen.modelsForMessages(loaded);
        screen.onMain([loaded = std::move(loaded), models = std::move(models), append](ChatViewController& screen) {
            screen.pageLoaded(loaded, models, append);
        });
    });
}

void ChatViewController::pageEnded(bool append)
{
    if (append)
        olderPageInFlight_ = false;
    else if (fullLoadsInFlight_ > 0)
        --fullLoadsInFlight_;
}

void ChatViewController::pageLoaded(MessageList loaded, ModelList models, bool append)
{
    pageEnded(append);
    size_t oldCount = 0;
    RowList rows;
    if (!append) {
        // What arrived while the page was read is shown once: from the page when the page has it,
        // else after it. Rows still on their way for it are dropped (a new list generation).
        std::unordered_set<std::string> inPage;
        for (const auto& message : loaded)
            inPage.insert(message->id());
        MessageList extras;
        for (const auto& message : unsettled_) {
            // An arrival that is missing from the page but still shown is kept as an extra; one
            // deleted since, and so gone from shownIds_, is not. Example: the page holds m1 to m20
            // and unsettled_ holds m21 and m20, so only m21 is appended.
            if (!inPage.contains(message->id()) && shownIds_.contains(message->id()))
                extras.push_back(message);
        }
        unsettled_.clear();
        ++listGeneration_;
        // The whole list is new: its first message heads it with a time row.
        clearChatTagDate();
        rows = rowsWithTimes(models);
        RowList extraRows = formatMessages(extras);
        rows.insert(rows.end(), extraRows.begin(), extraRows.end());
        loaded.insert(loaded.end(), extras.begin(), extras.end());
        messages_ = loaded;
        dataSource_ = std::move(rows);
        // shownIds_ is rebuilt from exactly what the new list holds: the page plus the extras.
        shownIds_ = std::move(inPage);
        for (const auto& message : extras)
            shownIds_.insert(message->id());
    } else {
        // An older page may hold a message shown already (one that arrived with an older time):
        // it stays where it is.
        auto shown = [this](const auto& item) { return shownIds_.contains(item->messageId()); };
        // Models and messages are filtered alike, so the rows and messages_ keep the same set.
        std::erase_if(models, shown);
        std::erase_if(loaded, [this](const auto& message) { return shownIds_.contains(message->id()); });
        // A page made only of shown messages changes nothing; pageEnded has already cleared the
        // in-flight flag.
        if (loaded.empty())
            return;
        // The page's first message heads it with a time row; a new message is then compared with the
        // newest one shown, not with the last time row.
        clearChatTagDate();
        rows = rowsWithTimes(models);
        for (const auto& message : loaded)
            shownIds_.insert(message->id());
        messages_.insert(messages_.begin(), loaded.begin(), loaded.end());
        // A time text that headed the list and recurs in the new page is shown once, in the page.
        if (!dataSource_.empty() && dataSource_.front().isTimeRow()) {
            const std::string& top = dataSource_.front().timeText;
            bool recurs = std::any_of(rows.rbegin(), rows.rend(),
                                      [&](const ChatRow& row) { return row.isTimeRow() && row.timeText == top; });
            if (recurs)
                dataSource_.erase(dataSource_.begin());
        }
        // oldCount is the list size before the page goes in, so the scroll below lands on the
        // page's last row. Example: 20 rows plus 15 new gives row 14. A full load has oldCount 0
        // and lands on the last row.
        oldCount = dataSource_.size();
        dataSource_.insert(dataSource_.begin(), rows.begin(), rows.end());
        tagNewestShown();
    }
    tableView()->reloadData();
    closeMenuIfPressedGone();
    long row = long(dataSource_.size()) - long(oldCount) - 1;
    if (row >= 0)
        tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPosition::Top, false);
    // Covers every message this load placed in the list, extras included.
    acknowledgeLoaded(loaded);
}

void ChatViewController::acknowledgeLoaded(const MessageList& loaded)
{
    // Whether a receipt is due depends on the screen and the application, which live on this thread.
    MessageList due = messagesToAck(loaded);
    // Which messages get a receipt is decided here on the main thread; the downloads and the
    // receipts themselves run on the queue.
    onQueue([loaded, due](ChatViewController& screen) {
        for (const auto& message : loaded)
            screen.downloadMessageAttachments(message);
        if (!due.empty())
            screen.sendHasReadResponseForMessages(due);
    });
}

ChatViewController::RowList ChatViewController::formatMessages(const MessageList& messages)
{
    return rowsWithTimes(modelsForMessages(messages));
}

ChatViewController::RowList ChatViewController::formatMessage(const std::shared_ptr<ImMessage>& message)
{
    return rowsWithTimes({modelForMessage(message)});
}

ChatViewController::RowList ChatViewController::rowsWithTimes(const ModelList& models)
{
    RowList rows;
    for (const auto& model : models) {
        // A model without a message is timed at the epoch.
        int64_t ms = model->message() ? model->message()->timestampMs() : 0;
        Date date = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(ms));
        // A time row comes before a model whose time is more than 60 seconds from the tag, in
        // either direction, and the tag then moves to that time. Example: with the tag at
        // 10:00:00, a message at 10:00:30 gets no time row, and one at 10:01:31 (91 seconds on)
        // gets one.
        if (std::fabs(date.secondsSince1970 - chatTagDate().secondsSince1970) > kTimeRowGap) {
            rows.push_back({NSDateCategory::formattedTime(date), nullptr, date});
            chatTagDate_ = date;
        }
        // A message row has an empty time text.
        rows.push_back({"", model, {}});
    }
    return rows;
}

ChatViewController::ModelList ChatViewController::modelsForMessages(const MessageList& messages) const
{
    ModelList models;
    models.reserve(messages.size());
    for (const auto& message : messages)
        models.push_back(modelForMessage(message));
    return models;
}

std::shared_ptr<MessageModel> ChatViewController::modelForMessage(const std::shared_ptr<ImMessage>& message) const
{
    auto model = MessageModelManager::modelWithMessage(message);
    // Each model's nickname starts as its username; messageCell may replace it with the
    // concierge's name.
    model->setNickName(model->username());
    return model;
}

void ChatViewController::addMessage(const std::shared_ptr<ImMessage>& message)
{
    // The screen shows a message once, whatever the order of pages and arrivals.
    if (!message || !shownIds_.insert(message->id()).second)
        return;
    messages_.push_back(message);
    unsettled_.push_back(message);
    // The model is built on the queue. The generation captured now lets onMain drop these rows if
    // a page or reloadData has rebuilt the list in the meantime.
    messageQueue().async([weak = weakSelf(), message, generation = listGeneration_] {
        auto screen = weak.lock();
        if (!screen)
            return;
        auto model = screen->modelForMessage(message);
        screen->onMain([model = std::move(model), message, generation](ChatViewController& screen) {
            if (generation != screen.listGeneration_)
                return;  // a page rebuilt the list since, with this message in it
            // No page can rebuild the list without it now.
            if (screen.fullLoadsInFlight_ == 0)
                std::erase(screen.unsettled_, message);
            screen.appendRows(screen.rowsWithTimes({model}));
        });
        // As in onQueue, the last strong reference is released on the main thread.
        MainQueue::post([screen = std::move(screen)] {});
    });
}

// The new rows go in below the others as one batch, so the table measures only them: a message
// costs the same however long the chat already is.
void ChatViewController::appendRows(const RowList& rows)
{
    std::vector<NSIndexPath> added;
    // Index paths are taken from the current end before the insert. Example: 10 rows plus 2 new
    // gives rows 10 and 11.
    for (size_t row = dataSource_.size(); row < dataSource_.size() + rows.size(); ++row)
        added.push_back(NSIndexPath::indexPathForRow(long(row), 0));
    dataSource_.insert(dataSource_.end(), rows.begin(), rows.end());
    UITableView& table = *tableView();
    table.beginUpdates();
    table.insertRowsAtIndexPaths(added, UITableViewRowAnimation::None);
    table.endUpdates();
    long last = long(dataSource_.size()) - 1;
    // Scrolls, animated, to the new last row.
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(last, 0), UITableViewScrollPosition::Bottom, true);
}

void ChatViewController::reloadData()
{
    // The list below shows every message the screen holds: rows still on their way for some of them
    // are dropped (a new list generation), so each shows once whatever the turn they come in. While a
    // first page is read, what arrived meanwhile waits for it as before.
    ++listGeneration_;
    if (fullLoadsInFlight_ == 0)
        unsettled_.clear();
    clearChatTagDate();
    dataSource_ = formatMessages(messages_);
    tableView()->reloadData();
    // Read marks are made only while the screen is visible.
    if (!isInvisible_)
        markShownRead();
}

void ChatViewController::scrollViewToBottom(bool animated)
{
    UITableView& table = *tableView();
    double contentHeight = table.contentSize().height;
    double frameHeight = table.frame().size.height;
    // A list shorter than the table is not scrolled.
    if (contentHeight > frameHeight)
        table.setContentOffset({0, contentHeight - frameHeight}, animated);
}

// Media

const std::shared_ptr<ChatPhotoPicker>& ChatViewController::photoPicker()
{
    if (!photoPicker_)
        photoPicker_ = std::make_shared<ChatPhotoPicker>(weakSelf());
    return photoPicker_;
}

const std::shared_ptr<UIImagePickerController>& ChatViewController::imagePicker()
{
    return photoPicker()->imagePicker();
}

void ChatViewController::hideImagePicker()
{
    imagePicker()->dismissViewControllerAnimated(true);
    // Closing the picker counts as becoming visible again, so the shown messages are marked read.
    setIsInvisible(false);
}

// Visibility and navigation

void ChatViewController::setIsInvisible(bool invisible)
{
    isInvisible_ = invisible;
    if (!invisible)
        markShownRead();
}

void ChatViewController::markShownRead()
{
    // Receipts go only where shouldAckMessage allows: others' single-chat messages not yet
    // acknowledged, on a visible screen in the foreground, and not media, which wait for their
    // tap.
    MessageList due = messagesToAck(messages_);
    if (!due.empty())
        sendHasReadResponseForMessages(due);
    conversation_->markAllRead(true);
    // The read notification is posted only if an arrival went unseen since the last post; exchange
    // clears the flag in the same step.
    if (std::exchange(hasUnseenArrival_, false))
        NotificationCenter::defaultCenter().post(readNotification);
}

void ChatViewController::noteArrival(bool seen)
{
    // An unseen arrival is only remembered here; markShownRead announces it once the screen is
    // visible.
    if (!seen) {
        hasUnseenArrival_ = true;
        return;
    }
    // After the app's own announcement of the same messages, whichever listener hears of them first.
    onMain([](ChatViewController&) { NotificationCenter::defaultCenter().post(readNotification); });
}

void ChatViewController::back()
{
    // What the chat said goes with it rather than stand over the screen below.
    dismissHints();
    // A conversation with no last message is deleted from the service on the way out.
    if (!conversation_->lastMessage())
        chatService().deleteConversation(conversation_->peer(), false, true);
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void ChatViewController::keyBoardHidden()
{
    chatToolBar()->endEditing(true);
}

void ChatViewController::didBecomeActive()
{
    reloadData();
    // Replaces whatever right bar item the screen had with an image button of its own.
    auto right = std::make_shared<UIButton>(CGRect{0, 0, 35, 35});
    right->setBackgroundImage(UIImage::imageNamed("  "), UIControlStateNormal);
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(right));
}

// Sending

ImChatType ChatViewController::messageType() const
{
    return conversationType_ < 3 ? conversationType_ : ImChat::Single;
}

void ChatViewController::sendTextMessage(const std::string& text)
{
    // Sends go to the conversation's peer with ext_, unencrypted; the returned message is shown at
    // once through addMessage.
    addMessage(ChatSendHelper::sendTextMessageWithString(text, conversation_->peer(), messageType(), false, ext_));
}

void ChatViewController::sendImageMessage(std::shared_ptr<UIImage> image)
{
    addMessage(ChatSendHelper::sendImageMessageWithImage(std::move(image), conversation_->peer(), messageType(), false,
                                                         ext_));
}

// Receipts and read marks

bool ChatViewController::shouldAckMessage(const ImMessage& message, bool read) const
{
    // Receipts are for single chats only, and once per message.
    if (message.chatType() != ImChat::Single || message.readAcknowledged())
        return false;
    // The account's own messages get no receipt.
    if (message.sender() == chatService().currentLogin()["username"].asString())
        return false;
    if (UIApplication::sharedApplication().applicationState() == UIApplicationState::Background || isInvisible_)
        return false;
    auto body = message.firstBody();
    // A message without a body is acknowledged as soon as it is eligible.
    if (!body)
        return true;
    switch (body->bodyType()) {
    case ImMessageBodyType::Image:
    case ImMessageBodyType::Video:
    case ImMessageBodyType::Voice:
        // Media are acknowledged only when read is set, which the voice tap passes.
        return read;
    default:
        return true;
    }
}

bool ChatViewController::shouldMarkMessageAsRead() const
{
    // The same visibility test as shouldAckMessage, without the per-message checks.
    return UIApplication::sharedApplication().applicationState() != UIApplicationState::Background && !isInvisible_;
}

ChatViewController::MessageList ChatViewController::messagesToAck(const MessageList& candidates) const
{
    MessageList due;
    for (const auto& message : candidates) {
        if (shouldAckMessage(*message, false))
            due.push_back(message);
    }
    return due;
}

void ChatViewController::sendHasReadResponseForMessages(MessageList messages)
{
    // The receipts are sent from the queue, off the main thread.
    onQueue([messages = std::move(messages)](ChatViewController&) {
        for (const auto& message : messages)
            chatService().sendReadReceipt(message);
    });
}

void ChatViewController::markMessagesAsRead(MessageList messages)
{
    // Local read marks are written on the queue as well.
    onQueue([messages = std::move(messages)](ChatViewController& screen) {
        for (const auto& message : messages)
            screen.conversation_->markRead(message->id(), true);
    });
}

// Attachments and single rows

void ChatViewController::downloadMessageAttachments(const std::shared_ptr<ImMessage>& message)
{
    // Only a contact's files come down by themselves, and only once: a failed download waits for
    // the person's tap rather than running again at every opening of the chat.
    auto body = message->firstBody();
    // The user's own files are on this device (a failed send has nothing on the server yet), and a
    // stranger's wait for the tap: neither is a contact's.
    if (!body || !chatService().isFromContact(*message))
        return;
    // Only a download that never started is due; failed, running and finished ones are left alone.
    auto due = [](ImDownloadStatus status) { return status == ImDownloadStatus::NotStarted; };
    switch (body->bodyType()) {
    case ImMessageBodyType::Image:
    case ImMessageBodyType::Video:
        if (!due(body->thumbnailStatus()))
            return;
        // Images and videos fetch only their thumbnail here.
        chatService().downloadThumbnailAsync(
            message, [weak = weakSelf()](const std::shared_ptr<ImMessage>& message, const ImError* error) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                // A failed thumbnail shows a hint with the service's reason; a loaded one rebuilds
                // just its own row.
                if (error)
                    screen->showFailureHint(localized("message.thumImageFail"), error->reason);
                else
                    screen->reloadTableViewDataWithMessage(message);
            });
        return;
    case ImMessageBodyType::Voice:
        if (due(body->downloadStatus()))
            chatService().downloadAttachmentAsync(message);
        return;
    default:
        return;
    }
}

void ChatViewController::reloadTableViewDataWithMessage(const std::shared_ptr<ImMessage>& message)
{
    onQueue([message](ChatViewController& screen) {
        // A message from another conversation is ignored.
        if (message->conversationId() != screen.conversation_->peer())
            return;
        auto model = screen.modelForMessage(message);
        // The row is looked up by id when the update is applied, since rows may have moved while
        // the model was being built.
        screen.onMain([id = message->id(), model](ChatViewController& screen) { screen.replaceRow(id, model); });
    });
}

// From the bottom up: what a callback is about (a send, a download, a receipt) is nearly always
// a recent message, found without walking a long chat.
std::optional<size_t> ChatViewController::rowOfMessage(const std::string& messageId) const
{
    // Time rows have no model and are skipped.
    for (size_t row = dataSource_.size(); row-- > 0;) {
        const auto& model = dataSource_[row].model;
        if (model && model->messageId() == messageId)
            return row;
    }
    return std::nullopt;
}

void ChatViewController::replaceRow(const std::string& messageId, std::shared_ptr<MessageModel> model)
{
    auto row = rowOfMessage(messageId);
    // A message without a row, because it was deleted or its row is still being built, is left
    // alone.
    if (!row)
        return;
    dataSource_[*row].model = std::move(model);
    UITableView& table = *tableView();
    table.beginUpdates();
    table.reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(long(*row), 0)}, UITableViewRowAnimation::None);
    table.endUpdates();
}

// Long-press menu

void ChatViewController::handleLongPress(UIGestureRecognizer* recognizer)
{
    // Only the start of the gesture opens the menu; later states of the same press are ignored.
    if (!recognizer || recognizer->state() != UIGestureRecognizerState::Began || dataSource_.empty())
        return;
    UITableView& table = *tableView();
    auto indexPath = table.indexPathForRowAtPoint(recognizer->locationInView(&table));
    // Points outside any row, and time rows, give no menu.
    if (!indexPath || indexPath->row >= long(dataSource_.size()) || dataSource_[indexPath->row].isTimeRow())
        return;
    auto cell = std::dynamic_pointer_cast<ChatViewCell>(table.cellForRowAtIndexPath(*indexPath));
    if (!cell || !cell->bubbleView())
        return;
    // The cell becomes first responder so that the shared menu can show for it.
    cell->becomeFirstResponder();
    showMenuViewController(cell->bubbleView(), *indexPath, dataSource_[indexPath->row].model->type());
}

void ChatViewController::showMenuViewController(const std::shared_ptr<UIView>& showInView, NSIndexPath indexPath,
                                                ImMessageBodyType messageType)
{
    // The row's index changes with every page, arrival and delete; the message's id does not.
    pressedMessageId_.clear();
    // Row 0 and time rows leave nothing remembered, so copy and delete then do nothing.
    bool onMessageRow = indexPath.row > 0 && indexPath.row < long(dataSource_.size())
                        && !dataSource_[size_t(indexPath.row)].isTimeRow();
    if (onMessageRow)
        pressedMessageId_ = dataSource_[size_t(indexPath.row)].model->messageId();
    auto copyItem = UIMenuItem{localized("copy"), [weak = weakSelf()] {
                                   if (auto screen = weak.lock())
                                       screen->copyMenuAction();
                               }};
    auto deleteItem = UIMenuItem{localized("delete"), [weak = weakSelf()] {
                                     if (auto screen = weak.lock())
                                         screen->deleteMenuAction();
                                 }};
    UIMenuController& menu = UIMenuController::sharedMenuController();
    // Copy is offered for text only; every other type gets delete alone.
    if (messageType == ImMessageBodyType::Text)
        menu.setMenuItems({copyItem, deleteItem});
    else
        menu.setMenuItems({deleteItem});
    // The menu points at the bubble's frame in its parent; a bubble without a parent gets no
    // target rectangle.
    if (UIView* parent = showInView->superview())
        menu.setTargetRect(showInView->frame(), std::static_pointer_cast<UIView>(parent->shared_from_this()));
    menu.setMenuVisible(true, true);
}

std::optional<size_t> ChatViewController::takePressedRow()
{
    // The id is read and cleared in one step, so one menu press acts only once.
    std::string id = std::exchange(pressedMessageId_, {});
    auto row = id.empty() ? std::nullopt : rowOfMessage(id);
    // A message that has gone, or one that now sits at row 0, hides the menu and does nothing.
    if (!row || *row == 0) {
        UIMenuController::sharedMenuController().hideMenuPointingInto(view().get());
        return std::nullopt;
    }
    return row;
}

void ChatViewController::closeMenuIfPressedGone()
{
    // Called after the list is rebuilt; the menu stays open only while its message still has a
    // row.
    if (pressedMessageId_.empty() || rowOfMessage(pressedMessageId_))
        return;
    pressedMessageId_.clear();
    UIMenuController::sharedMenuController().hideMenuPointingInto(view().get());
}

void ChatViewController::copyMenuAction()
{
    if (auto row = takePressedRow())
        UIPasteboard::generalPasteboard().setString(dataSource_[*row].model->content());
}

void ChatViewController::deleteMenuAction()
{
    auto found = takePressedRow();
    if (!found)
        return;
    size_t row = *found;
    // The message leaves the history and every list that tracks it, so no later rebuild or page
    // shows it again.
    if (auto message = dataSource_[row].model->message()) {
        conversation_->deleteMessage(message->id());
        std::erase(messages_, message);
        std::erase(unsettled_, message);
        shownIds_.erase(message->id());
    }
    removeMessageRow(row);
}

void ChatViewController::removeMessageRow(size_t row)
{
    std::vector<NSIndexPath> gone = {NSIndexPath::indexPathForRow(long(row), 0)};
    std::vector<NSIndexPath> moved;
    bool wasLast = row + 1 == dataSource_.size();
    // row is at least 1 here, because takePressedRow refuses row 0, so the row above always
    // exists.
    bool headed = dataSource_[row - 1].isTimeRow();
    bool nextUnder = !wasLast && !dataSource_[row + 1].isTimeRow();
    // Example: in [time 10:00, A, B], deleting A relabels the time row with B's time. In [time
    // 10:00, A, time 10:05, C], deleting A removes its time row as well.
    if (headed && nextUnder) {
        // The time row said when the deleted message came; it now says when the next one did.
        const auto& next = dataSource_[row + 1].model->message();
        Date date = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(next ? next->timestampMs() : 0));
        dataSource_[row - 1] = {NSDateCategory::formattedTime(date), nullptr, date};
        moved.push_back(NSIndexPath::indexPathForRow(long(row - 1), 0));
    }
    // A time row never stays without a message under it.
    bool lonely = headed && !nextUnder;
    if (lonely)
        gone.insert(gone.begin(), NSIndexPath::indexPathForRow(long(row - 1), 0));
    // Erases one row, or two when the time row above has nothing left under it.
    dataSource_.erase(dataSource_.begin() + long(row) - (lonely ? 1 : 0), dataSource_.begin() + long(row) + 1);
    // The next message is compared with the time row that is now above it.
    if (wasLast)
        tagLastTimeRow();
    UITableView& table = *tableView();
    // The deletes and the relabel go in one batch, so the table's row indexes stay consistent with
    // dataSource_.
    table.beginUpdates();
    table.deleteRowsAtIndexPaths(gone, UITableViewRowAnimation::Fade);
    table.reloadRowsAtIndexPaths(moved, UITableViewRowAnimation::None);
    table.endUpdates();
}

// JSON

Value ChatViewController::dictionaryWithJsonString(const std::string& text) const
{
    return MessageModelManager().dictionaryWithJsonString3(text);
}

// Router events

void ChatViewController::setBubbleTapHandler(BubbleTapHandler handler)
{
    bubbleTapHandler_ = std::move(handler);
}

void ChatViewController::routerEventWithName(const std::string& name, const Value& userInfo)
{
    auto model = userInfo["message"].asObjectOf<MessageModel>();
    if (name == kRouterEventTextURLTapEventName) {
        // Link taps open the URL through the application; an empty URL does nothing.
        const std::string& url = userInfo["url"].asString();
        if (!url.empty())
            UIApplication::sharedApplication().openURL(url);
        return;
    }
    if (name == kResendButtonTapEventName) {
        resendFromCell(userInfo[kShouldResendCell]);
        return;
    }
    // Voice taps are played by the screen itself.
    if (name == kRouterEventAudioBubbleTapEventName) {
        chatAudioCellBubblePressed(model);
        return;
    }
    bool mediaEvent = name == kRouterEventAudioBubbleTapEventName || name == kRouterEventImageBubbleTapEventName
                      || name == kRouterEventLocationBubbleTapEventName
                      || name == kRouterEventChatCellVideoTapEventName;
    // Image, location and video taps go to the handler set with setBubbleTapHandler; when none is
    // set, they do nothing.
    if (mediaEvent && bubbleTapHandler_)
        bubbleTapHandler_(name, model);
}

void ChatViewController::resendFromCell(const Value& cellValue)
{
    // The cell arrives wrapped in a ResponderObject inside the event's user info.
    auto holder = cellValue.asObjectOf<ResponderObject>();
    auto cell = holder ? holder->responderAs<ChatViewBaseCell>() : nullptr;
    if (!cell || !cell->messageModel() || !cell->messageModel()->message())
        return;
    ImDeliveryState status = cell->messageModel()->status();
    // Only failed or pending messages are sent again.
    if (status != ImDeliveryState::Failed && status != ImDeliveryState::Pending)
        return;
    // A text may come back as a stripped copy, or as null when nothing would be left to send.
    auto message = sendableCopy(cell->messageModel()->message());
    if (!message)
        return;
    chatService().resendAsync(message);
    UITableView& table = *tableView();
    // The tapped cell's row is reloaded to show the new state; a cell that is no longer in the
    // table is skipped.
    auto indexPath = table.indexPathForCell(cell.get());
    if (!indexPath)
        return;
    table.beginUpdates();
    table.reloadRowsAtIndexPaths({*indexPath}, UITableViewRowAnimation::None);
    table.endUpdates();
}

// A text kept before the chat took out what XML cannot carry would fail at every retry: it goes as a
// new text does, without those characters, as a copy (a shared message's bodies do not change) that
// its row and the history then hold. Null when nothing would be left to send.
std::shared_ptr<ImMessage> ChatViewController::sendableCopy(const std::shared_ptr<ImMessage>& message)
{
    auto text = std::dynamic_pointer_cast<ImTextBody>(message->firstBody());
    // Messages that are not text are returned unchanged.
    if (!text)
        return message;
    size_t removed = 0;
    std::string sendable = ChatSendHelper::sendableText(text->text(), removed);
    if (removed == 0)
        return message;
    showHint(localized("message.controlCharacters"));
    if (sendable.empty())
        return nullptr;
    auto copy = message->clone();
    auto bodies = copy->bodies();
    bodies.front() = std::make_shared<ImTextBody>(sendable);
    copy->setBodies(std::move(bodies));
    // The copy takes the original's place in messages_ and in its row, found by the same id, so
    // later callbacks find the copy.
    std::replace(messages_.begin(), messages_.end(), message, copy);
    replaceRow(copy->id(), MessageModelManager::modelWithMessage(copy));
    return copy;
}

// Table

long ChatViewController::tableViewNumberOfRowsInSection(UITableView*, long)
{
    return long(dataSource_.size());
}

std::shared_ptr<UITableViewCell> ChatViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                    NSIndexPath indexPath)
{
    // at() checks the bounds; the table's row count also comes from dataSource_.
    const ChatRow& row = dataSource_.at(size_t(indexPath.row));
    if (row.isTimeRow())
        return timeCell(tableView, row.timeText);
    return messageCell(tableView, row.model);
}

std::shared_ptr<UITableViewCell> ChatViewController::timeCell(UITableView* tableView, const std::string& text)
{
    // Time cells share one reuse identifier and are styled only when first made.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kTimeCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ChatTimeCell>(UITableViewCellStyle::Default, kTimeCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->textLabel()->setText(text);
    return cell;
}

std::shared_ptr<UITableViewCell> ChatViewController::messageCell(UITableView* tableView,
                                                                 const std::shared_ptr<MessageModel>& model)
{
    // The agent personas' names are the concierge's; in a room anyone may take them as a nickname.
    bool personaName = model->nickName() == kDispatcherNickname || model->nickName() == AppConfig::secondAgentNickname;
    // The nickname is changed on the model itself, so the change lasts through later redraws of
    // the row.
    if (personaName && model->isFromConcierge())
        model->setNickName(kConciergeNickname);
    // The identifier comes from the model, so a cell is reused only for rows of the same kind.
    std::string identifier = ChatViewCell::cellIdentifierForMessageModel(model);
    auto cell = std::dynamic_pointer_cast<ChatViewCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = ChatViewCell::create(model, identifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->setMessageModel(model);
    return cell;
}

double ChatViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    const ChatRow& row = dataSource_.at(size_t(indexPath.row));
    if (row.isTimeRow())
        return timeRowHeight;
    // Message rows are measured by ChatViewCell for their model; time rows have a fixed height.
    return ChatViewCell::tableView(tableView, indexPath, row.model);
}

void ChatViewController::scrollViewDidScroll(UIScrollView* scrollView)
{
    // The refresh view follows the scroll only once it has been created.
    if (slimeView_)
        slimeView_->trackScroll(scrollView);
}

void ChatViewController::scrollViewWillBeginDragging(UIScrollView*)
{
    // The bar's own endEditing also closes an open panel; the view's would only take the keyboard.
    keyBoardHidden();
}

void ChatViewController::scrollViewDidEndDragging(UIScrollView* scrollView, bool)
{
    if (slimeView_)
        slimeView_->trackDragEnd(scrollView);
}

// SlimeRefreshDelegate

void ChatViewController::onRefresh(SlimeRefreshView* refreshView)
{
    // A second pull before the first page has arrived would ask for the same page again.
    if (!messages_.empty() && !olderPageInFlight_) {
        olderPageInFlight_ = true;
        // The cursor is the oldest row's (time, arrival): a page border inside a millisecond
        // misses none of its messages.
        loadPage(messages_.front()->timestampMs(), messages_.front(), pageSize, true);
    }
    // The refresh view is finished at once; the page arrives later through pageLoaded.
    if (refreshView)
        refreshView->finish();
}

// MessageToolBarDelegate

void ChatViewController::didChangeFrameToHeight(double toHeight)
{
    UIView::animateWithDuration(0.3, [this, toHeight] {
        CGRect frame = tableView()->frame();
        frame.origin.y = 0;
        // The table takes the view's height minus the bar's. Example: a 600-point view with a
        // 260-point bar gives a 340-point table.
        frame.size.height = view()->frame().size.height - toHeight;
        tableView()->setFrame(frame);
    });
    scrollViewToBottom(false);
}

void ChatViewController::didSendText(const std::string& text)
{
    // What shows, what is kept and what goes out must be one text, and one that the server can carry.
    size_t removed = 0;
    std::string sendable = ChatSendHelper::sendableText(text, removed);
    // Example: "hi\x07" sends "hi" and shows the hint; a text made only of such characters shows
    // the hint and sends nothing.
    if (removed > 0)
        showHint(localized("message.controlCharacters"));
    if (!sendable.empty())
        sendTextMessage(sendable);
}

void ChatViewController::inputTextViewWillBeginEditing(PlaceholderTextView*)
{
    // Clears the shared menu's custom items once the input starts editing.
    UIMenuController::sharedMenuController().setMenuItems({});
}

// ImChatListener

void ChatViewController::onMessageSent(const std::shared_ptr<ImMessage>& message, const ImError*)
{
    if (!message)
        return;
    if (auto row = rowOfMessage(message->id())) {
        const auto& shown = dataSource_[*row].model->message();
        // When the row holds another object for the same message id, that object takes the
        // reported delivery state.
        if (shown && shown != message)
            shown->setDelivery(message->delivery());
    }
    tableView()->reloadData();
}

void ChatViewController::onSendFailure(const std::string& messageId, const std::string& peer, const ImError* error)
{
    // Only failures that carry an error and belong to this chat's peer are handled.
    if (!error || peer != chatter_)
        return;
    // A message just sent may still wait for its row on the queue; its row then reads the failed
    // state from the message when it is built.
    std::shared_ptr<ImMessage> message;
    if (auto row = rowOfMessage(messageId))
        message = dataSource_[*row].model->message();
    else if (auto found = std::find_if(messages_.begin(), messages_.end(),
                                       [&](const auto& shown) { return shown->id() == messageId; });
             found != messages_.end())
        message = *found;
    if (!message)
        return;
    message->setDelivery(ImDeliveryState::Failed);
    auto model = MessageModelManager::modelWithMessage(message);
    onMain([messageId, model](ChatViewController& screen) { screen.replaceRow(messageId, model); });
    // The hint's offset is 50 minus the bar's height; a 60-point bar, for example, gives -10.
    if (error->code == ImError::ForbiddenWords)
        showHintYOffset(localized("message.forbiddenWords"), 50 - chatToolBar()->frame().size.height);
}

void ChatViewController::onMessageReceived(const std::shared_ptr<ImMessage>& message)
{
    // Only messages of this conversation are handled.
    if (!message || message->conversationId() != chatter_)
        return;
    addMessage(message);
    // The receipt and the read mark both depend on visibility at arrival; an unseen arrival is
    // announced later by markShownRead.
    if (shouldAckMessage(*message, false))
        sendHasReadResponseForMessages({message});
    bool seen = shouldMarkMessageAsRead();
    if (seen)
        markMessagesAsRead({message});
    noteArrival(seen);
}

void ChatViewController::onCommandMessage(const std::shared_ptr<ImMessage>& message)
{
    if (message && message->conversationId() == chatter_)
        showHint(localized("receiveCmd"));
}

void ChatViewController::onReadReceipt(const ImReceipt& receipt)
{
    // A receipt for a message without a row changes nothing except the reload.
    if (auto row = rowOfMessage(receipt.messageId)) {
        if (const auto& message = dataSource_[*row].model->message())
            message->setReadAcknowledged(true);
    }
    tableView()->reloadData();
}

void ChatViewController::onAttachmentStatus(const std::shared_ptr<ImMessage>& message, const ImError* error)
{
    if (error || !message || !message->firstBody())
        return;
    auto body = message->firstBody();
    ImDownloadStatus status;
    // Images and videos are refreshed on their thumbnail and voice on its file; other bodies are
    // ignored.
    switch (body->bodyType()) {
    case ImMessageBodyType::Image:
    case ImMessageBodyType::Video:
        status = body->thumbnailStatus();
        break;
    case ImMessageBodyType::Voice:
        status = body->downloadStatus();
        break;
    default:
        return;
    }
    if (status == ImDownloadStatus::Succeeded)
        reloadTableViewDataWithMessage(message);
}

void ChatViewController::onOfflineMessages(const MessageList& messages)
{
    if (messages.empty())
        return;
    bool seen = shouldMarkMessageAsRead();
    // A visible screen marks the whole conversation read at once.
    if (seen)
        conversation_->markAllRead(true);
    noteArrival(seen);
    // The list is reloaded as one full page, large enough for what it held plus the offline batch,
    // rather than added to one message at a time. Example: 40 held and 5 offline loads the newest
    // 45.
    loadMoreMessagesFrom(kNewest, int64_t(messages_.size() + messages.size()), false);
}

// Groups, chat rooms, the session and calls: ChatRoomHandler

void ChatViewController::onGroupLeft(const ImGroup& group, ImGroupLeaveReason, const ImError*)
{
    ChatRoomHandler::groupLeft(*this, group);
}

void ChatViewController::onGroupUpdated(const ImGroup& group, const ImError* error)
{
    ChatRoomHandler::groupUpdated(*this, group, error);
}

void ChatViewController::onChatroomJoin(const ImChatroom& room, const std::string& username)
{
    ChatRoomHandler::chatroomOccupant(*this, room, username, true);
}

void ChatViewController::onChatroomLeave(const ImChatroom& room, const std::string& username)
{
    ChatRoomHandler::chatroomOccupant(*this, room, username, false);
}

void ChatViewController::onKickedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason)
{
    ChatRoomHandler::kickedFromChatroom(*this, room);
}

void ChatViewController::onChatroomNotRejoined(const ImChatroom& room)
{
    ChatRoomHandler::chatroomNotRejoined(*this, room);
}

void ChatViewController::onLoggedInElsewhere()
{
    // Being logged in elsewhere and having the account removed end in the same way.
    ChatRoomHandler::sessionEnded(*this);
}

void ChatViewController::onAccountRemoved()
{
    ChatRoomHandler::sessionEnded(*this);
}

void ChatViewController::onCallStatus(const ImCall&, int reason, const ImError*)
{
    // Only the reason is passed on; the call and the error are not used.
    ChatRoomHandler::callStatus(*this, reason);
}

// Voice messages

void ChatViewController::chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model)
{
    auto body = model && model->message() ? model->message()->firstBody() : nullptr;
    if (!body)
        return;
    // A voice message that never came down (a stranger's, in a room) comes down on the tap, as a
    // failed one does: its row has no file to play yet.
    ImDownloadStatus status = body->downloadStatus();
    if (status == ImDownloadStatus::Failed || (status == ImDownloadStatus::NotStarted && body->localFile().empty())) {
        showHint(localized("message.downloadingAudio"));
        chatService().downloadAttachmentAsync(model->message());
        return;
    }
    if (status == ImDownloadStatus::Downloading) {
        showHint(localized("message.downloadingAudio"));
        return;
    }
    // A voice row without its content has no file to play.
    if (model->type() != ImMessageBodyType::Voice || !model->chatVoice())
        return;
    // With read set, a voice message passes shouldAckMessage and is acknowledged on its first
    // play.
    if (shouldAckMessage(*model->message(), true))
        sendHasReadResponseForMessages({model->message()});
    // The list is redrawn after the tap has been handled: redrawing now would take the tapped bubble
    // out of the window under the finger.
    auto reloadChanged = [this](const std::shared_ptr<MessageModel>& previous,
                                const std::shared_ptr<MessageModel>& current) {
        // A redraw is queued only when one of the two models is non-null.
        if (previous || current)
            onMain([](ChatViewController& screen) { screen.tableView()->reloadData(); });
    };
    // When the manager does not prepare the model, nothing plays and the playing flag stays down.
    if (!MessageReadManager::defaultManager().prepareMessageAudioModel(model, reloadChanged)) {
        isPlayingAudio_ = false;
        return;
    }
    isPlayingAudio_ = true;
    ChatDeviceManager& device = ChatDeviceManager::sharedInstance();
    // While the sensor is on, proximitySensorChanged switches the audio session's category.
    device.enableProximitySensor();
    // The screen shows nothing for a failed play: the row, the flag and the sensor go back to rest.
    device.asyncPlayingWithPath(model->chatVoice()->localFile(), [weak = weakSelf()](std::optional<NSError>) {
        // The completion may run off the main thread: only the manager's stop runs here, and the
        // screen's part is posted.
        MessageReadManager::defaultManager().stopMessageAudioModel();
        MainQueue::post([weak] {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->tableView()->reloadData();
            screen->isPlayingAudio_ = false;
            ChatDeviceManager::sharedInstance().disableProximitySensor();
        });
    });
}

void ChatViewController::proximitySensorChanged(bool isCloseToUser)
{
    AVAudioSession& session = AVAudioSession::sharedInstance();
    if (isCloseToUser) {
        // Near the user, the session takes PlayAndRecord; away from the user, Playback.
        session.setCategory(AVAudioSessionCategoryPlayAndRecord);
    } else {
        session.setCategory(AVAudioSessionCategoryPlayback);
        // Away from the user with nothing playing, the sensor is turned off so it does not stay on
        // after playback.
        if (!isPlayingAudio_)
            ChatDeviceManager::sharedInstance().disableProximitySensor();
    }
    session.setActive(true);
}

void ChatViewController::stopAudioPlayingWithChangeCategory(bool)
{
    ChatDeviceManager& device = ChatDeviceManager::sharedInstance();
    device.stopPlaying();
    device.disableProximitySensor();
    // Clearing the delegate stops sensor changes reaching this screen until a delegate is set
    // again.
    device.setDelegate({});
    auto stopped = MessageReadManager::defaultManager().stopMessageAudioModel();
    if (!stopped || !stopped->message())
        return;
    // Only the stopped message's row is redrawn, found by its id when the block runs.
    onMain([id = stopped->message()->id()](ChatViewController& screen) {
        auto row = screen.rowOfMessage(id);
        if (!row)
            return;
        UITableView& table = *screen.tableView();
        table.beginUpdates();
        table.reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(long(*row), 0)}, UITableViewRowAnimation::None);
        table.endUpdates();
    });
}

// Recording

bool ChatViewController::canRecord()
{
    // The person's answer may come after this returns; until then the answer is yes.
    auto granted = std::make_shared<std::atomic<bool>>(true);
    AVAudioSession& session = AVAudioSession::sharedInstance();
    if (session.respondsToRequestRecordPermission())
        session.requestRecordPermission([granted](bool answer) { *granted = answer; });
    return *granted;
}

void ChatViewController::didStartRecordingVoiceAction(UIView* recordView)
{
    if (!canRecord())
        return;
    if (recordView) {
        recordView->setCenter(view()->bounds().center());
        view()->addSubview(std::static_pointer_cast<UIView>(recordView->shared_from_this()));
        view()->bringSubviewToFront(recordView);
    }
    auto seconds = static_cast<int64_t>(Clock::now());
    // The file name is the current whole seconds followed by a random number below 100000.
    // Example: 123 seconds and a random 45 give "12345".
    std::string fileName = std::to_string(seconds) + std::to_string(std::random_device{}() % 100000);
    ChatDeviceManager::sharedInstance().asyncStartRecordingWithFileName(fileName, nullptr);
}

void ChatViewController::didCancelRecordingVoiceAction(UIView*)
{
    ChatDeviceManager::sharedInstance().cancelCurrentRecording();
}

void ChatViewController::didFinishRecoingVoiceAction(UIView*)
{
    // The stop report comes from the recorder's thread; the screen's part runs on the main thread.
    ChatDeviceManager::sharedInstance().asyncStopRecordingWithCompletion(
        [weak = weakSelf()](std::optional<std::string> path, int duration, std::optional<NSError> error) {
            // A recording that could not be written says why in place of "too short".
            bool failed = error.has_value();
            // A too-short error keeps the short hint; any other error shows the recorder's last
            // failure reason.
            std::string unwritten = failed && error->code != VoiceErrorRecordTooShort ? AudioRecorderUtil::lastFailure() : "";
            MainQueue::post([weak, path = std::move(path), duration, failed, unwritten] {
                auto screen = weak.lock();
                if (!screen)
                    return;
                if (!failed && path) {
                    // A written recording is sent at once.
                    screen->sendAudioMessage(ImVoiceContent(*path, "audio", duration));
                    return;
                }
                screen->showHudInView(screen->view().get(), unwritten.empty() ? localized("media.timeShort")
                                                                               : withReason(localized("media.recordFail"), unwritten));
                // The record button is disabled for one second while the hint shows, then enabled
                // again with the hint hidden.
                screen->setRecordButtonEnabled(false);
                MainQueue::postAfter(1.0, [weak] {
                    if (auto screen = weak.lock()) {
                        screen->hideHud();
                        screen->setRecordButtonEnabled(true);
                    }
                });
            });
        });
}

// The bar builds no hold-to-talk button unless it offers recording.
void ChatViewController::setRecordButtonEnabled(bool enabled)
{
    if (const std::shared_ptr<UIButton>& button = chatToolBar()->recordButton())
        button->setEnabled(enabled);
}

void ChatViewController::sendAudioMessage(const ImVoiceContent& voice)
{
    auto message = ChatSendHelper::sendVoice(voice, conversation_->peer(), messageType(), false, ext_);
    addMessage(message);
    // Runs after the send, against the message as returned; removeWorkingCopy decides whether the
    // recording file stays.
    ChatSendHelper::removeWorkingCopy(voice.localFile(), message);
}
