#pragma once

// ChatViewController: the one chat with the local concierge (当地管家). A table of message rows
// separated by time rows, a stretchy pull-down control (SlimeRefreshView) that loads older messages
// in pages of 20, and the input bar. Outgoing messages carry the customer-service extension
// {"ext": {"weichat": {...}}} with the traveller's skill group as queue name; the screen shows each
// message's delivery state, resends on the retry button, acknowledges the concierge's messages while
// it is visible, and lets a long press copy or delete a row. The same screen can serve a group or a
// chat room and hears call and session events; ChatRoomHandler does that part.
//
// Threads. Screen code, every messaging callback, every table operation and the two lists `messages`
// and `dataSource` belong to the main thread. `messageQueue`, a serial queue of the screen's own,
// reads pages of history, builds rows (time rows and view models), and sends read receipts and read
// marks; what it builds goes back to the main queue, where it is swapped into the lists just before
// the table reloads, so the table never sees a half-changed list. The queue builds view models only:
// which rows get a time row is decided on the main thread as the rows go into the list, so the time
// against which they are compared (`chatTagDate`) has one owner and follows the list's own order.
//
// Ownership: owned by its navigation controller. A paging step keeps the screen alive until it has
// run on the queue; work handed to the main queue holds it weakly. The screen is always released on
// the main thread. The chat service holds it weakly as a listener.

#include "chat/base/MessageModel.h"
#include "chat/input/MessageToolBar.h"
#include "chat/input/MessageToolBarDelegate.h"
#include "chat/views/UIViewControllerHUD.h"
#include "chat/voice/ChatDeviceManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/im/ImCallListener.h"
#include "platform/im/ImChatListener.h"
#include "platform/im/ImConversation.h"
#include "platform/ui/SlimeRefreshView.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class ChatPhotoPicker;
class UIImagePickerController;
class UserInfoModel;

// One row of the chat table: a time row (its text) or a message row (its view model).
struct ChatRow {
    std::string timeText;
    std::shared_ptr<MessageModel> model;  // null for a time row
    Date date;                            // a time row's: the time it stands for

    bool isTimeRow() const { return model == nullptr; }
};

class ChatViewController : public UIViewController,
                           public UIViewControllerHUD,
                           public UITableViewDataSource,
                           public UITableViewDelegate,
                           public SlimeRefreshDelegate,
                           public ImChatListener,
                           public ImCallListener,
                           public MessageToolBarDelegate,
                           public ChatDeviceManagerDelegate {
public:
    using MessageList = std::vector<std::shared_ptr<ImMessage>>;
    using RowList = std::vector<ChatRow>;
    using ModelList = std::vector<std::shared_ptr<MessageModel>>;

    static constexpr int64_t pageSize = 20;
    static constexpr double timeRowHeight = 40;
    static constexpr const char* screenTitle = "管家会话";
    static constexpr const char* defaultTravelType = "行前";
    static constexpr const char* readNotification = "readImMessage";

    // Creation and lifetime
    // The screen for the chat with `chatter`; the sender record is copied, the travel type becomes
    // "行前" unless it is a non-empty text.
    static std::shared_ptr<ChatViewController> initWithChatter(const std::string& chatter,
                                                               const UserInfoModel& sendUser,
                                                               const Value& travelType);
    static std::shared_ptr<ChatViewController> initWithChatter(const std::string& chatter, ImChatType conversationType);
    ChatViewController(const std::string& chatter, ImChatType conversationType);
    ~ChatViewController() override;
    ChatViewController(const ChatViewController&) = delete;
    ChatViewController& operator=(const ChatViewController&) = delete;

    // State
    const std::string& chatter() const { return chatter_; }
    ImChatType conversationType() const { return conversationType_; }
    bool isChatGroup() const { return conversationType_ != ImChat::Single; }
    const std::shared_ptr<ImConversation>& conversation() const { return conversation_; }
    const MessageList& messages() const { return messages_; }
    const RowList& dataSource() const { return dataSource_; }
    const Value& ext() const { return ext_; }
    const std::string& userTravelType() const { return userTravelType_; }
    const std::shared_ptr<UserInfoModel>& sendUserInfo() const { return sendUserInfo_; }
    bool isScrollToBottom() const { return isScrollToBottom_; }
    void setIsScrollToBottom(bool value) { isScrollToBottom_ = value; }
    bool isInvisible() const { return isInvisible_; }
    // Set once the service has taken the account out of the screen's chat room: the room is then
    // not left again at release.
    bool isKicked() const { return isKicked_; }
    void setIsKicked(bool kicked) { isKicked_ = kicked; }
    // The screen's serial queue (made with the view); work on it may post to the main queue.
    DispatchQueue& messageQueue();
    // Main thread. The date against which the next message is compared; reading it while it is none
    // stores 1970.
    Date chatTagDate();
    void clearChatTagDate();

    // Views, each made on first use
    const std::shared_ptr<UITableView>& tableView();
    const std::shared_ptr<SlimeRefreshView>& slimeView();
    const std::shared_ptr<MessageToolBar>& chatToolBar();

    // View life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Extension
    void setMessageExt();

    // Paging and rows
    // One paging step on the queue: up to `count` messages older than `before` (ms since 1970).
    void loadMoreMessagesFrom(int64_t before, int64_t count, bool append);
    // Main thread: the rows of the messages, advancing chatTagDate.
    RowList formatMessages(const MessageList& messages);
    RowList formatMessage(const std::shared_ptr<ImMessage>& message);
    void addMessage(const std::shared_ptr<ImMessage>& message);
    // Main thread: puts a message's rows at the bottom of the table and scrolls to them.
    void appendRows(const RowList& rows);
    void reloadData();
    void scrollViewToBottom(bool animated);

    // The media roads of the more panel and the image picker, each made on first use.
    const std::shared_ptr<ChatPhotoPicker>& photoPicker();
    const std::shared_ptr<UIImagePickerController>& imagePicker();
    // Takes the image picker away, animated, and counts the screen as visible again.
    void hideImagePicker();

    // Visibility and navigation
    void setIsInvisible(bool invisible);
    void back();
    void keyBoardHidden();
    void didBecomeActive();
    void setupBarButtonItem();

    // Sending
    // The chat type messages leave with: the conversation's, for the three kinds there are (single,
    // group, room); a single chat for any other.
    ImChatType messageType() const;
    void sendTextMessage(const std::string& text);
    void sendImageMessage(std::shared_ptr<UIImage> image);

    // Receipts and read marks
    bool shouldAckMessage(const ImMessage& message, bool read) const;
    bool shouldMarkMessageAsRead() const;
    // Main thread: what came while the chat was not in front is seen now: read marks and receipts
    // for all it shows, and the red point that an unseen arrival raised goes.
    void markShownRead();
    // Main thread: messages of this chat came in; the app announced them with a red point, which
    // goes again at once when the chat is in front to show them.
    void noteArrival(bool seen);
    void sendHasReadResponseForMessages(MessageList messages);
    void markMessagesAsRead(MessageList messages);

    // Attachments and single rows
    void downloadMessageAttachments(const std::shared_ptr<ImMessage>& message);
    void reloadTableViewDataWithMessage(const std::shared_ptr<ImMessage>& message);

    // Long-press menu. The menu remembers the message of the row at `indexPath` by its id, and its
    // copy and delete act on that message wherever its row has moved since; a message that is no
    // longer shown closes the menu and is acted on by nothing.
    void handleLongPress(UIGestureRecognizer* recognizer);
    void showMenuViewController(const std::shared_ptr<UIView>& showInView, NSIndexPath indexPath,
                                ImMessageBodyType messageType);
    void copyMenuAction();
    void deleteMenuAction();
    // The id of the message the open menu acts on; empty when none.
    const std::string& pressedMessageId() const { return pressedMessageId_; }

    // The JSON text read into a value; nil for no text or text that is not JSON.
    Value dictionaryWithJsonString(const std::string& text) const;

    // Router events from the chat views. The taps on image, video, location and voice bubbles go to
    // the bubble-tap handler (the chat's media and voice handlers), with the event name and the row's
    // model; without one they do nothing.
    void routerEventWithName(const std::string& name, const Value& userInfo) override;
    using BubbleTapHandler = std::function<void(const std::string& event, const std::shared_ptr<MessageModel>& model)>;
    void setBubbleTapHandler(BubbleTapHandler handler);

    // Voice messages. A tap on a voice bubble plays it (marking it played) and a second tap stops it;
    // while it plays the proximity sensor is on and moves the session between the earpiece's and the
    // speaker's category.
    void chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    bool isPlayingAudio() const { return isPlayingAudio_; }
    // An audio interruption or a call: playback stops whatever the flag, and the screen stops
    // listening to the proximity sensor.
    void stopAudioPlayingWithChangeCategory(bool changeCategory);
    // ChatDeviceManagerDelegate
    void proximitySensorChanged(bool isCloseToUser) override;

    // Recording (the input bar offers no hold-to-talk button, so only a caller of these records)
    bool canRecord();
    void didStartRecordingVoiceAction(UIView* recordView) override;
    void didCancelRecordingVoiceAction(UIView* recordView) override;
    void didFinishRecoingVoiceAction(UIView* recordView) override;
    void sendAudioMessage(const ImVoiceContent& voice);

    // UITableViewDataSource
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    // UITableViewDelegate
    double tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;

    // SlimeRefreshDelegate
    void onRefresh(SlimeRefreshView* refreshView) override;

    // MessageToolBarDelegate
    void didChangeFrameToHeight(double toHeight) override;
    void didSendText(const std::string& text) override;
    void inputTextViewWillBeginEditing(PlaceholderTextView* inputTextView) override;

    // ImChatListener
    void onMessageSent(const std::shared_ptr<ImMessage>& message, const ImError* error) override;
    void onSendFailure(const std::string& messageId, const std::string& peer, const ImError* error) override;
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override;
    void onCommandMessage(const std::shared_ptr<ImMessage>& message) override;
    void onReadReceipt(const ImReceipt& receipt) override;
    void onAttachmentStatus(const std::shared_ptr<ImMessage>& message, const ImError* error) override;
    void onOfflineMessages(const MessageList& messages) override;
    void onGroupLeft(const ImGroup& group, ImGroupLeaveReason reason, const ImError* error) override;
    void onGroupUpdated(const ImGroup& group, const ImError* error) override;
    void onChatroomJoin(const ImChatroom& room, const std::string& username) override;
    void onChatroomLeave(const ImChatroom& room, const std::string& username) override;
    void onKickedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) override;
    void onChatroomNotRejoined(const ImChatroom& room) override;
    void onLoggedInElsewhere() override;
    void onAccountRemoved() override;

    // ImCallListener (the screen never adds itself as one; it takes the role for a caller that does)
    void onCallStatus(const ImCall& call, int reason, const ImError* error) override;

private:
    std::shared_ptr<ChatViewController> self();
    std::weak_ptr<ChatViewController> weakSelf();
    // Only while the chat is on the window or in its navigation stack: a download that fails after
    // the person left never shows over the screen below.
    bool canShowHints() override;
    // Runs `task` on messageQueue with the screen kept alive, handing the screen back to the main
    // thread afterwards so that it is never released on the queue.
    void onQueue(std::function<void(ChatViewController&)> task);
    // Runs `task` on the main queue while the screen lives.
    void onMain(std::function<void(ChatViewController&)> task);

    // Paging
    // A paging step before `oldest` (its time and arrival) when given, else before `before`.
    void loadPage(int64_t before, std::shared_ptr<ImMessage> oldest, int64_t count, bool append);
    void pageEnded(bool append);
    void pageLoaded(MessageList loaded, ModelList models, bool append);
    void acknowledgeLoaded(const MessageList& loaded);
    MessageList messagesToAck(const MessageList& candidates) const;
    // The tag becomes the newest shown message's time.
    void tagNewestShown();
    // The tag becomes the time of the last time row shown, or none with no row left.
    void tagLastTimeRow();

    // Rows
    std::shared_ptr<MessageModel> modelForMessage(const std::shared_ptr<ImMessage>& message) const;
    ModelList modelsForMessages(const MessageList& messages) const;
    // Main thread: the models as rows, each under a time row where one is due against chatTagDate.
    RowList rowsWithTimes(const ModelList& models);
    std::optional<size_t> rowOfMessage(const std::string& messageId) const;
    // Takes a message row off the list and the table, with the time row it leaves alone, or that
    // time row moved onto the next message under it.
    void removeMessageRow(size_t row);
    void replaceRow(const std::string& messageId, std::shared_ptr<MessageModel> model);
    void resendFromCell(const Value& cellValue);
    std::shared_ptr<ImMessage> sendableCopy(const std::shared_ptr<ImMessage>& message);
    // The row of the pressed message, taking the menu's hold on it; none (and the menu closed) when
    // the message is no longer shown.
    std::optional<size_t> takePressedRow();
    void closeMenuIfPressedGone();

    // Recording
    void setRecordButtonEnabled(bool enabled);

    // Set-up
    void registerBecomeActive();
    void observeNotifications();
    std::shared_ptr<UITableViewCell> timeCell(UITableView* tableView, const std::string& text);
    std::shared_ptr<UITableViewCell> messageCell(UITableView* tableView, const std::shared_ptr<MessageModel>& model);

    const std::string chatter_;
    const ImChatType conversationType_;
    std::shared_ptr<ImConversation> conversation_;
    std::shared_ptr<UserInfoModel> sendUserInfo_;
    std::string userTravelType_;
    Value ext_;

    // Main thread
    MessageList messages_;
    RowList dataSource_;
    bool isScrollToBottom_ = false;
    std::string pressedMessageId_;
    bool olderPageInFlight_ = false;
    // The ids of `messages_`: a message is shown once.
    std::unordered_set<std::string> shownIds_;
    // Messages added since the last full page that a full page being read may not hold; it shows
    // them after its own. Each full page begins a new generation of the list, and rows built for
    // an older one are not added.
    MessageList unsettled_;
    int fullLoadsInFlight_ = 0;
    uint64_t listGeneration_ = 0;
    std::optional<Date> chatTagDate_;
    bool hasUnseenArrival_ = false;

    // Main thread writes, the queue reads
    std::atomic<bool> isInvisible_ = false;

    std::shared_ptr<DispatchQueue> messageQueue_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<SlimeRefreshView> slimeView_;
    std::shared_ptr<MessageToolBar> chatToolBar_;
    std::shared_ptr<UILongPressGestureRecognizer> longPress_;
    BubbleTapHandler bubbleTapHandler_;
    std::shared_ptr<ChatPhotoPicker> photoPicker_;
    bool isPlayingAudio_ = false;
    bool isKicked_ = false;
    std::shared_ptr<int> observer_ = std::make_shared<int>(0);  // notification observations
};
