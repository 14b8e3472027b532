/*
 * Carries out a person's choices in a headless picker. A chosen file is tried first as a picture,
 * then as a movie, and the outcome goes either to the weakly held delegate or back to the caller
 * as an error text. Movies reach the delegate as copies named with the process id and a counter,
 * so that removeLeftoverCopies can tell which copies belong to ended processes. Filming only
 * records a path, and stopVideoCapture hands it over through the same movie step a pick takes.
 */
#include "platform/media/UIImagePickerController.h"

#include "platform/media/MovieFile.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/UIButton.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <signal.h>
#include <unistd.h>

namespace {

// A function-local static shared by every picker; empty means the system's temporary folder.
std::string& temporaryFolder()
{
    static std::string folder;
    return folder;
}

constexpr char kCopyPrefix[] = "capture-";

std::filesystem::path copiesFolder()
{
    std::error_code error;
    std::filesystem::path folder =
        temporaryFolder().empty() ? std::filesystem::temp_directory_path(error) : std::filesystem::path(temporaryFolder());
    return folder / "corvel-picker";
}

// The process a copy's name gives ("capture-PID-N..."); none for a name of another form.
std::optional<pid_t> ownerOf(const std::string& name)
{
    // For example, "capture-1234-0.mov" gives 1234, while "capture-1234" (nothing after the
    // number) and "capture-x-1" give none.
    std::string_view rest(name);
    if (!rest.starts_with(kCopyPrefix))
        return std::nullopt;
    rest.remove_prefix(sizeof kCopyPrefix - 1);
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-')
        return std::nullopt;
    return pid;
}

bool isRunning(pid_t pid)
{
    // Signal 0 only checks whether the process exists. Any error other than ESRCH, such as EPERM
    // for another user's process, still counts as running.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

void UIImagePickerController::setTemporaryDirectory(const std::string& path)
{
    temporaryFolder() = path;
}

namespace {

std::string tooLargeWords(const std::string& path)
{
    ImageCodec::Limits limits;
    // Integer division rounds down, so 200,000,000 pixels reads "200"; the shift by 20 likewise
    // turns bytes into whole megabytes.
    auto megapixels = [](uint64_t pixels) { return std::to_string(pixels / 1'000'000); };
    return "the picture is too large: " + path + " (a photo may have " + megapixels(limits.maxSourcePixels) +
           " megapixels, a PNG " + megapixels(limits.maxPixels) + ", a file " +
           std::to_string(UIImage::kMaxFileBytes >> 20) + " MB)";
}

}  // namespace

bool UIImagePickerController::accepts(const char* mediaType) const
{
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaType) != mediaTypes_.end();
}

std::string UIImagePickerController::pickFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return "no such file: " + path;
    UIImagePickerInfo info;
    // A file that decodes as a picture is never retried as a movie, even when the picker takes
    // only movies.
    if (auto image = UIImage::imageWithContentsOfFile(path)) {
        if (!accepts(kUTTypeImage))
            return "the picker takes no pictures here";
        info.mediaType = kUTTypeImage;
        info.originalImage = std::move(image);
    }
    // This check runs before the movie probe, so an undecodable oversized picture is reported by
    // its size rather than as "not a movie".
    if (info.mediaType.empty() && UIImage::isTooLargeAPicture(path))
        return tooLargeWords(path);
    if (info.mediaType.empty())
        return pickMovie(path);
    // With the delegate gone, the pick still counts as done and returns no error.
    if (auto receiver = delegate())
        receiver->imagePickerController(*this, info);
    return {};
}

void UIImagePickerController::viewDidLoad()
{
    CGRect bounds = view()->bounds();
    sourceLabel_ = std::make_shared<UILabel>();
    sourceLabel_->setFrame({{0, 20}, {bounds.size.width, 44}});
    sourceLabel_->setTextAlignment(NSTextAlignment::Center);
    view()->addSubview(sourceLabel_);
    auto cancelButton = UIButton::buttonWithType(UIButtonType::Custom);
    cancelButton->setFrame({{bounds.size.width - 70, 20}, {60, 44}});
    cancelButton->setTitle("取消", UIControlStateNormal);
    cancelButton->addTarget(this, [this](UIControl*) { cancel(); }, UIControlEventTouchUpInside);
    view()->addSubview(cancelButton);
}

// The picker is reused, its source set anew before each showing.
void UIImagePickerController::viewWillAppear(bool)
{
    // This relies on viewDidLoad having made the label. SavedPhotosAlbum shows "照片" too.
    sourceLabel_->setText(sourceType_ == UIImagePickerControllerSourceType::Camera ? "相机" : "照片");
}

namespace {

// Sound alone (an .mp4 of AAC, say) is no movie.
bool isMovie(const std::string& path)
{
    std::optional<MovieInfo> info = MovieFile::probe(path);
    return info && info->hasVideo;
}

}  // namespace

std::string UIImagePickerController::pickMovie(const std::string& path)
{
    if (!isMovie(path))
        return "not a picture or a movie: " + path;
    if (!accepts(kUTTypeMovie))
        return "the picker takes no movies here";
    UIImagePickerInfo info;
    info.mediaType = kUTTypeMovie;
    info.mediaURL = copyMovie(path);
    if (info.mediaURL.empty())
        return "cannot copy the movie";
    if (auto receiver = delegate())
        receiver->imagePickerController(*this, info);
    return {};
}

std::string UIImagePickerController::filmMovie(const std::string& path)
{
    if (sourceType_ != UIImagePickerControllerSourceType::Camera)
        return "only the camera films";
    if (!accepts(kUTTypeMovie))
        return "the picker takes no movies here";
    if (isCapturingVideo())
        return "the camera is filming already";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !isMovie(path))
        return "not a movie: " + path;
    // Only the path is kept; the file is not read again until the capture stops.
    capturing_ = path;
    return {};
}

void UIImagePickerController::stopVideoCapture()
{
    // The capture is cleared before the hand-over, so a second stop does nothing. Any error from
    // pickMovie is dropped here.
    std::string filmed = std::exchange(capturing_, {});
    if (!filmed.empty())
        pickMovie(filmed);
}

void UIImagePickerController::cancel()
{
    if (auto receiver = delegate())
        receiver->imagePickerControllerDidCancel(*this);
}

void UIImagePickerController::removeLeftoverCopies()
{
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(copiesFolder(), error)) {
        std::optional<pid_t> owner = ownerOf(entry.path().filename().string());
        if (!owner || *owner == ::getpid() || isRunning(*owner))
            continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

std::string UIImagePickerController::copyMovie(const std::string& path) const
{
    // Shared by all pickers in the process; with the pid it gives names such as
    // "capture-4321-7.mov".
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    std::filesystem::path folder = copiesFolder();
    // A failure here shows up as copy_file's error, which yields the empty result.
    std::filesystem::create_directories(folder, error);
    std::filesystem::path source(path);
    std::filesystem::path target = folder / (kCopyPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + source.extension().string());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    return error ? std::string() : target.string();
}

std::string UIImagePickerController::descriptionLine() const
{
    // For example: "UIImagePickerController camera public.image public.movie".
    std::string line = "UIImagePickerController ";
    line += sourceType_ == UIImagePickerControllerSourceType::Camera ? "camera" : "photo library";
    for (const std::string& type : mediaTypes_)
        line += " " + type;
    return line;
}
