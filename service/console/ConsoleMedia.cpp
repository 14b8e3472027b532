/*
 * Carries out the console's chat media commands by driving the app's own screens and handlers as a
 * person would. The concierge-side commands only fill in defaults and pass on to ConciergeEnd. The
 * traveller-side ones first find their target on the screen: the image picker at the end of the
 * key window's presentation chain, the frontmost list and a message row in it, the chat on top of
 * the shown tab, or the frontmost map. The helpers parse numbers and row pairs strictly and search
 * views depth first. Each command returns an empty string on success or a message for the person.
 */
#include "service/console/ConsoleMedia.h"

#include "chat/cells/ChatImageBubbleView.h"
#include "chat/cells/ChatViewBaseCell.h"
#include "chat/media/ChatPhotoPicker.h"
#include "chat/screen/ChatViewController.h"
#include "chat/voice/AudioRecorderUtil.h"
#include "chat/voice/ChatDeviceManager.h"
#include "chat/voice/RecordView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AVAudioSession.h"
#include "platform/media/CLGeocoder.h"
#include "platform/media/MKMapView.h"
#include "platform/media/Microphone.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/UIImagePickerController.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "service/ConciergeMedia.h"
#include "service/console/ConsoleScreen.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

namespace {

std::optional<double> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    // Accepts only text that strtod reads whole into a finite number: "39.9x" stops at the x,
    // "nan" and "inf" fail isfinite, and "1e999" sets errno to ERANGE.
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The last shown view of `Kind` in `view`, the frontmost; null when there is none.
template <typename Kind>
Kind* frontmost(UIView& view)
{
    // A hidden or all but transparent view hides its whole subtree, so nothing inside it is found.
    if (view.isHidden() || view.alpha() <= 0.01)
        return nullptr;
    Kind* found = dynamic_cast<Kind*>(&view);
    // Later subviews are drawn above earlier ones, so a match found later replaces the one before,
    // and a match inside the view wins over the view itself.
    for (const auto& child : view.subviews()) {
        if (Kind* inside = frontmost<Kind>(*child))
            found = inside;
    }
    return found;
}

// The image picker presented last over the key window's screens, or null.
UIImagePickerController* shownPicker()
{
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* controller = window ? window->rootViewController().get() : nullptr;
    UIImagePickerController* picker = nullptr;
    // Follows each screen's presented screen to the end of the chain, keeping the last picker met,
    // which is the one on top.
    while (controller) {
        if (auto* found = dynamic_cast<UIImagePickerController*>(controller))
            picker = found;
        controller = controller->presentedViewController().get();
    }
    return picker;
}

// "2 5" as a section and a row; none for anything else.
std::optional<NSIndexPath> rowNumbers(const std::string& text)
{
    std::istringstream in(text);
    long section = -1, row = -1;
    std::string extra;
    // Exactly two integers are taken: "2 5" gives section 2, row 5, while "2" or "2 5 x" gives
    // none. indexPathForRow takes the row first.
    if (!(in >> section >> row) || (in >> extra))
        return std::nullopt;
    return NSIndexPath::indexPathForRow(row, section);
}

ChatViewBaseCell* chatRowAt(UITableView& table, NSIndexPath path, bool mayScroll)
{
    // A path outside the table's sections or rows gives null before the table is asked for a cell.
    if (path.section < 0 || path.section >= table.numberOfSections() || path.row < 0 ||
        path.row >= table.numberOfRowsInSection(path.section))
        return nullptr;
    if (mayScroll) {
        // Scrolling the row to the middle and laying out at once makes the table create its cell;
        // without scrolling, only rows already on screen give a cell.
        table.scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        table.layoutIfNeeded();
    }
    // A row that is not a message cell gives null through the cast.
    return dynamic_cast<ChatViewBaseCell*>(table.cellForRowAtIndexPath(path).get());
}

// The newest message row whose line shows `text`, scrolled into sight when `mayScroll`; null when
// none does.
ChatViewBaseCell* newestChatRowShowing(UITableView& table, const std::string& text, bool mayScroll)
{
    // Walks from the last row of the last section backwards, so the first match is the newest
    // message.
    for (long section = table.numberOfSections() - 1; section >= 0; --section) {
        for (long row = table.numberOfRowsInSection(section) - 1; row >= 0; --row) {
            ChatViewBaseCell* cell = chatRowAt(table, NSIndexPath::indexPathForRow(row, section), mayScroll);
            if (cell && cell->messageModel() && cell->seenText().find(text) != std::string::npos)
                return cell;
        }
    }
    return nullptr;
}

// The chat screen on top of the tab shown; null with the problem for the person.
ChatViewController* openChat(std::string& problem)
{
    UINavigationController* navigation = SimulatedUser().visibleNavigationController();
    // Only a chat directly on top of the shown tab counts; one covered by another pushed screen
    // gives the problem.
    auto* chat = navigation ? dynamic_cast<ChatViewController*>(navigation->topViewController().get()) : nullptr;
    if (!chat)
        problem = "no chat is open (`chat` opens the concierge's)";
    return chat;
}

}  // namespace

std::string ConsoleMedia::receiveImage(ConciergeEnd& concierge, const std::string& traveller, const std::string& path)
{
    return concierge.sendImage(traveller, path.empty() ? ConciergeMedia::picturePath() : path);
}

std::string ConsoleMedia::receiveVideo(ConciergeEnd& concierge, const std::string& traveller, const std::string& path)
{
    return concierge.sendVideo(traveller, path.empty() ? ConciergeMedia::moviePath() : path);
}

std::string ConsoleMedia::receiveLocation(ConciergeEnd& concierge, const std::string& traveller,
                                          const std::string& arguments)
{
    // Without arguments the concierge's meeting place is sent as it is; with them, the two numbers
    // replace its position and the rest of the line, spaces included, is read as the address.
    ConciergeMedia::Place place = ConciergeMedia::meetingPlace();
    if (!arguments.empty()) {
        std::istringstream in(arguments);
        std::string latitudeText, longitudeText;
        in >> latitudeText >> longitudeText;
        std::getline(in >> std::ws, place.address);
        std::optional<double> latitude = number(latitudeText);
        std::optional<double> longitude = number(longitudeText);
        // Both numbers must parse whole; "39.9 east" fails on the second word.
        if (!latitude || !longitude)
            return "message-location needs LAT LON ADDRESS, e.g. message-location 39.9087 116.3975 天安门广场";
        place.latitude = *latitude;
        place.longitude = *longitude;
    }
    return concierge.sendLocation(traveller, place.latitude, place.longitude, place.address);
}

std::string ConsoleMedia::pick(const std::string& arguments)
{
    std::istringstream in(arguments);
    std::string source, path;
    in >> source;
    std::getline(in >> std::ws, path);
    UIImagePickerController* picker = shownPicker();
    if (!picker)
        return "there is no image picker on the screen";
    // cancel is handled before the file check, so it needs no file and works whatever the picker
    // shows.
    if (source == "cancel") {
        picker->cancel();
        return {};
    }
    bool camera = picker->sourceType() == UIImagePickerControllerSourceType::Camera;
    if ((source != "photo" && source != "camera") || path.empty())
        return "pick needs photo FILE, camera FILE or cancel";
    // The word must match the picker's source: "photo a.jpg" while the picker shows the camera is
    // refused with what it does show.
    if (camera != (source == "camera"))
        return std::string("the picker on the screen shows ") + (camera ? "the camera" : "the photo library");
    return picker->pickFile(path);
}


ChatBaseBubbleView* ConsoleMedia::chatBubble(const std::string& arguments, std::string& problem)
{
    auto* table = dynamic_cast<UITableView*>(ConsoleScreen::frontmostList());
    if (!table) {
        problem = "there is no list on the screen";
        return nullptr;
    }
    // A finger cannot drag a list that something lies over.
    bool covered = ConsoleScreen::coveredByOverlay(*table);
    // When the list is covered, rows are not scrolled, so only rows already in sight can be found.
    std::optional<NSIndexPath> path = rowNumbers(arguments);
    // Two integers pick a row by number; anything else is searched as text in the messages' lines.
    ChatViewBaseCell* cell = path ? chatRowAt(*table, *path, !covered) : newestChatRowShowing(*table, arguments, !covered);
    if (!cell || !cell->messageModel()) {
        // For example, the text "[video]" with the list under an alert gives "no chat message in
        // sight shows [video]: the list is under", then what covers it and "which would take the
        // drag".
        problem = "no chat message " + std::string(covered ? "in sight " : "") + (path ? "is row " : "shows ") + arguments;
        if (covered)
            problem += ": the list is under " + ConsoleScreen::whatCovers(*table) + ", which would take the drag";
        return nullptr;
    }
    // A message row without a bubble sets the problem and returns null from the empty bubble.
    if (!cell->bubbleView())
        problem = "the message of row " + arguments + " has no bubble";
    return cell->bubbleView().get();
}

void ConsoleMedia::holdPicture(ChatImageBubbleView& picture)
{
    // The app puts this press on no view: it is fired where a finger would hold the picture.
    CGPoint middle = picture.convertPointToView(picture.bounds().center(), nullptr);
    picture.saveImagePress()->recognize(UIGestureRecognizerState::Began, middle);
    picture.saveImagePress()->recognize(UIGestureRecognizerState::Ended, middle);
}

std::string ConsoleMedia::album()
{
    // No value means the folder could not be read, which is told apart from an empty album.
    std::optional<std::vector<std::string>> photos = PhotoAlbum::photos();
    if (!photos)
        return "the photo album (" + PhotoAlbum::folder() + ") cannot be read\n";
    std::string text = "photo album " + PhotoAlbum::folder() + ": ";
    if (photos->empty())
        return text + "empty\n";
    // One picture reads "1 picture", any other count "N pictures", followed by one file name per
    // line without its folder.
    text += std::to_string(photos->size()) + (photos->size() == 1 ? " picture\n" : " pictures\n");
    for (const std::string& path : *photos)
        text += "  " + std::filesystem::path(path).filename().string() + "\n";
    return text;
}

std::string ConsoleMedia::record(const std::string& arguments)
{
    constexpr double kLongest = 60;
    std::istringstream in(arguments);
    std::string secondsText, rest;
    in >> secondsText;
    std::getline(in >> std::ws, rest);
    std::optional<double> seconds = number(secondsText);
    // The seconds must lie from 0.1 to 60; "record 0.05" or "record 61" gives the usage line.
    if (!seconds || *seconds < 0.1 || *seconds > kLongest)
        return "record needs the seconds to hold the button, from 0.1 to 60, e.g. record 3";
    // The rest of the line is the word cancel, a WAV file path, or empty for silence.
    bool cancel = rest == "cancel";
    std::string sound = cancel ? std::string() : rest;
    std::error_code error;
    // The error_code form of is_regular_file reports errors instead of throwing; a path that
    // cannot be checked counts as no file.
    if (!sound.empty() && !std::filesystem::is_regular_file(sound, error))
        return "there is no sound file " + sound + " (the microphone hears a WAV file)";
    std::string problem;
    ChatViewController* chat = openChat(problem);
    if (!chat)
        return problem;
    ChatDeviceManager& device = ChatDeviceManager::sharedInstance();
    // A recording let go too soon still runs for a moment, as a person would wait it out.
    RunLoop::main().spinUntil([&] { return !device.isRecording(); }, std::chrono::seconds(3));
    if (device.isRecording())
        return "a recording runs already";

    // The microphone source is set before the button goes down, so the recording hears the file
    // from its start.
    Microphone::setSource(sound);
    auto recordView = std::make_shared<RecordView>(CGRectMake(0, 0, 140, 140));
    recordView->recordButtonTouchDown();
    chat->didStartRecordingVoiceAction(recordView.get());
    // If the handler did not start the device, the button is let go and the reason is sought: a
    // denied microphone permission first, then the recorder's last failure.
    if (!device.isRecording()) {
        recordView->recordButtonTouchUpInside();
        recordView->removeFromSuperview();
        if (AVAudioSession::sharedInstance().recordPermission() == AVAudioSessionRecordPermission::Denied)
            return "the chat did not record: the app may not use the microphone";
        std::string failure = AudioRecorderUtil::lastFailure();
        return "the chat did not record: the recording cannot be written (" +
               (failure.empty() ? std::string("the recorder did not start") : failure) + ")";
    }
    // Held down: the screen lives on meanwhile (the record view's level picture moves).
    RunLoop::main().spinUntil([] { return false; }, std::chrono::milliseconds(long(*seconds * 1000)));
    if (cancel) {
        // Cancelling follows a finger's path: dragged outside the button, let go there, then the
        // chat's cancel handler.
        recordView->recordButtonDragOutside();
        recordView->recordButtonTouchUpOutside();
        recordView->removeFromSuperview();
        chat->didCancelRecordingVoiceAction(recordView.get());
        return {};
    }
    recordView->recordButtonTouchUpInside();
    recordView->removeFromSuperview();
    chat->didFinishRecoingVoiceAction(recordView.get());
    // The recording is written as it ends, where a full disk shows; the app itself says nothing. One
    // let go too soon is dropped anyway, and its recorder runs on a while.
    if (*seconds < ChatDeviceManager::recordMinDuration())
        return {};
    // Waits up to three seconds for the recorder to stop before its last failure is read.
    RunLoop::main().spinUntil([&] { return !device.isRecording(); }, std::chrono::seconds(3));
    std::string failure = AudioRecorderUtil::lastFailure();
    if (!failure.empty())
        return "the recording was not sent: it cannot be written (" + failure + ")";
    return {};
}

std::string ConsoleMedia::openMapToSend()
{
    std::string problem;
    ChatViewController* chat = openChat(problem);
    if (!chat)
        return problem;
    // The location action is called with no sender.
    chat->photoPicker()->moreViewLocationAction(nullptr);
    return {};
}

std::string ConsoleMedia::locate(const std::string& arguments)
{
    MKMapView* map = nullptr;
    if (UIWindow* window = UIWindow::keyWindow())
        map = frontmost<MKMapView>(*window);
    if (!map)
        return "there is no map on the screen";
    // Only a map that shows the user's location reacts to a position; any other is refused with a
    // pointer to map-send.
    if (!map->showsUserLocation())
        return "the map on the screen does not look for your position (the map that sends a place does: map-send)";
    std::istringstream in(arguments);
    std::string first, second, name;
    in >> first;
    // With "fail", the rest of the line is the recovery suggestion, a fixed default when it is
    // empty, and the error code is 0.
    if (first == "fail") {
        std::getline(in >> std::ws, name);
        map->failToLocateUser(0, name.empty() ? "请在“设置-隐私-定位服务”中允许柯维尔使用您的位置" : name);
        return {};
    }
    in >> second;
    std::getline(in >> std::ws, name);
    std::optional<double> latitude = number(first);
    std::optional<double> longitude = number(second);
    // Degrees are range checked: "locate 91 0" or "locate 0 181" gives the usage line.
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return "locate needs LAT LON [NAME] in degrees, e.g. locate 39.9087 116.3975 天安门广场, or fail";
    // The geocoder's answer is set before the map moves, so a name lookup started by the move
    // already finds it; an empty name gives no place.
    CLGeocoder::setAnswer(name);
    map->locateUser({*latitude, *longitude});
    return {};
}
