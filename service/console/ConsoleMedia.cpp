#include "service/console/ConsoleMedia.h"

#include "app/base/AppConfig.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIWindow.h"
#include "service/ConciergeMedia.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

const std::string kConciergeAccount(AppConfig::conciergeAccount);

std::string delivered(const std::string& problem)
{
    if (problem.empty())
        ScriptedImTransport::shared()->flush();  // the server's thread hands the message to the main queue
    return problem;
}

std::optional<double> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The image picker presented last over the key window's screens, or null.
UIImagePickerController* shownPicker()
{
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* controller = window ? window->rootViewController().get() : nullptr;
    UIImagePickerController* picker = nullptr;
    while (controller) {
        if (auto* found = dynamic_cast<UIImagePickerController*>(controller))
            picker = found;
        controller = controller->presentedViewController().get();
    }
    return picker;
}

}  // namespace

std::string ConsoleMedia::receiveImage(const std::string& path)
{
    if (path.empty())
        return "message-image needs a FILE";
    return delivered(ConciergeMedia::sendImage(*ScriptedImTransport::shared(), kConciergeAccount, path));
}

std::string ConsoleMedia::receiveVideo(const std::string& path)
{
    if (path.empty())
        return "message-video needs a FILE";
    return delivered(ConciergeMedia::sendVideo(*ScriptedImTransport::shared(), kConciergeAccount, path));
}

std::string ConsoleMedia::receiveLocation(const std::string& arguments)
{
    std::istringstream in(arguments);
    std::string latitudeText, longitudeText, address;
    in >> latitudeText >> longitudeText;
    std::getline(in >> std::ws, address);
    std::optional<double> latitude = number(latitudeText);
    std::optional<double> longitude = number(longitudeText);
    if (!latitude || !longitude)
        return "message-location needs LAT LON ADDRESS, e.g. message-location 39.9087 116.3975 天安门广场";
    return delivered(ConciergeMedia::sendLocation(*ScriptedImTransport::shared(), kConciergeAccount, *latitude,
                                                  *longitude, address));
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
    if (source == "cancel") {
        picker->cancel();
        return {};
    }
    bool camera = picker->sourceType() == UIImagePickerControllerSourceType::Camera;
    if ((source != "photo" && source != "camera") || path.empty())
        return "pick needs photo FILE, camera FILE or cancel";
    if (camera != (source == "camera"))
        return std::string("the picker on the screen shows ") + (camera ? "the camera" : "the photo library");
    return picker->pickFile(path);
}
