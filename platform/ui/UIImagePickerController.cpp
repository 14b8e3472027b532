/*
 * Lets the simulated user pick a file for the picker. A file within the size cap that UIImage
 * decodes becomes a picture. Any other file that MovieFile recognises becomes a movie, copied into
 * a temporary folder. The delegate then receives the result. Each failure instead returns a
 * message and tells the delegate nothing. The temporary folder is one shared string, and when it
 * is empty the system's temporary directory is used.
 */
#include "platform/ui/UIImagePickerController.h"

#include "platform/media/MovieFile.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

std::string& temporaryFolder()
{
    static std::string folder;
    return folder;
}

// Pictures larger than this are not read whole (the codec refuses them anyway).
constexpr uintmax_t kMaxPictureBytes = 64u << 20;

}  // namespace

void UIImagePickerController::setTemporaryDirectory(const std::string& path)
{
    temporaryFolder() = path;
}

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
    // A file_size error leaves the file to the movie check; a decodable picture that the picker
    // does not accept is an error rather than being tried as a movie.
    if (std::filesystem::file_size(path, error) <= kMaxPictureBytes && !error) {
        if (auto image = UIImage::imageWithContentsOfFile(path)) {
            if (!accepts(kUTTypeImage))
                return "the picker takes no pictures here";
            info.mediaType = kUTTypeImage;
            info.originalImage = std::move(image);
        }
    }
    if (info.mediaType.empty()) {
        if (!MovieFile::probe(path))
            return "not a picture or a movie: " + path;
        if (!accepts(kUTTypeMovie))
            return "the picker takes no movies here";
        info.mediaType = kUTTypeMovie;
        info.mediaURL = copyMovie(path);
        if (info.mediaURL.empty())
            return "cannot copy the movie";
    }
    // An empty string means success; the delegate is told only when one is set.
    if (auto receiver = delegate())
        receiver->imagePickerController(*this, info);
    return {};
}

void UIImagePickerController::cancel()
{
    if (auto receiver = delegate())
        receiver->imagePickerControllerDidCancel(*this);
}

std::string UIImagePickerController::copyMovie(const std::string& path) const
{
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    std::filesystem::path folder =
        temporaryFolder().empty() ? std::filesystem::temp_directory_path(error) : std::filesystem::path(temporaryFolder());
    folder /= "corvel-picker";
    std::filesystem::create_directories(folder, error);
    std::filesystem::path source(path);
    // The process id and counter keep names apart across processes and calls, and the source
    // extension is kept, as in capture-4012-0.mov.
    std::filesystem::path target = folder / ("capture-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + source.extension().string());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    // Any copy failure gives an empty path, which pickFile reports as an error.
    return error ? std::string() : target.string();
}

std::string UIImagePickerController::descriptionLine() const
{
    std::string line = "UIImagePickerController ";
    line += sourceType_ == UIImagePickerControllerSourceType::Camera ? "camera" : "photo library";
    for (const std::string& type : mediaTypes_)
        line += " " + type;
    return line;
}
