/*
 * Saves pictures into a numbered album folder under the data folder, and lists them. save checks
 * that the bytes decode as a picture, creates the folder, reads the existing IMG_ numbers through
 * numberedFiles, and writes the next number with AtomicFile. saveImage runs it on the calling
 * thread and posts the outcome to the main queue. photos reuses numberedFiles, so both see the
 * same set of files.
 */
#include "platform/media/PhotoAlbum.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemError.h"
#include "platform/ui/ImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

constexpr const char* kPrefix = "IMG_";

NSError albumError(long code, const std::string& description, const std::string& reason = {})
{
    Value info = Value::dictionary({{"NSLocalizedDescription", description}});
    if (!reason.empty())
        info.set(PhotoAlbum::reasonKey, reason);
    return NSError{PhotoAlbum::errorDomain, code, info};
}

// The number of an album file's name ("IMG_0012.jpg" is 12); none for any other name.
std::optional<long> numberOf(const std::string& name)
{
    // "IMG_0012.jpg" gives "0012" and so 12; "IMG_12a.jpg" and "IMG_.jpg" give nothing. At most
    // nine digits, so the number always fits a long.
    if (!name.starts_with(kPrefix))
        return std::nullopt;
    size_t dot = name.find('.');
    // The 4 is the length of kPrefix; the prefix has no dot, so any dot found lies after it.
    std::string digits = name.substr(4, dot == std::string::npos ? std::string::npos : dot - 4);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    return std::stol(digits);
}

// The album's files by number; none when the folder cannot be read.
std::optional<std::map<long, std::string>> numberedFiles()
{
    std::map<long, std::string> files;
    std::error_code error;
    // A missing folder is an empty album; any other failure to read it gives nothing.
    std::filesystem::directory_iterator it(PhotoAlbum::folder(), error);
    if (error)
        return error == std::errc::no_such_file_or_directory ? std::optional(files) : std::nullopt;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        std::error_code kind;
        // Only regular files with a valid number count; a directory named like a photo, or one
        // whose kind cannot be read, is skipped.
        if (auto number = numberOf(it->path().filename().string()); number && it->is_regular_file(kind))
            files[*number] = it->path().string();
    }
    return files;
}

std::optional<NSError> save(const std::shared_ptr<UIImage>& image)
{
    // What the album keeps is a picture, whatever the image says of itself.
    if (!image || image->data().bytes.empty() || !ImageCodec::decode(image->data()))
        return albumError(PhotoAlbum::noPictureError, "there is no picture to save");
    std::error_code error;
    std::filesystem::create_directories(PhotoAlbum::folder(), error);
    if (error) {
        std::string why = SystemError::reason(error.value());
        return albumError(PhotoAlbum::writeError, "the photo album cannot be made (" + why + ")", why);
    }
    std::optional<std::map<long, std::string>> files = numberedFiles();
    if (!files)
        return albumError(PhotoAlbum::writeError, "the photo album cannot be read");
    // The next number is one above the highest, so gaps are not reused: with files 1, 2 and 7 the
    // new one is 8.
    long number = files->empty() ? 1 : files->rbegin()->first + 1;
    // A first byte of 0x89 gives the .png extension; any other first byte gives .jpg.
    bool png = image->data().bytes[0] == 0x89;
    char name[32];
    // At least four digits with leading zeros: 8 becomes IMG_0008, while 12345 keeps all five
    // digits.
    std::snprintf(name, sizeof name, "%s%04ld.%s", kPrefix, number, png ? "png" : "jpg");
    std::string why;
    if (!AtomicFile::write(PhotoAlbum::folder() + "/" + name, image->data(), &why))
        return albumError(PhotoAlbum::writeError, "the picture could not be written to the photo album (" + why + ")",
                          why);
    return std::nullopt;
}

} // namespace

// Saving happens before this returns; only the completion is deferred, with a copy of the outcome.
void PhotoAlbum::saveImage(const std::shared_ptr<UIImage>& image, Completion completion)
{
    std::optional<NSError> error = save(image);
    if (completion)
        MainQueue::post([completion = std::move(completion), error] { completion(error); });
}

std::string PhotoAlbum::folder()
{
    return DataFolder::path() + "/Photos";
}

std::optional<std::vector<std::string>> PhotoAlbum::photos()
{
    std::optional<std::map<long, std::string>> files = numberedFiles();
    if (!files)
        return std::nullopt;
    std::vector<std::string> paths;
    // The map orders by number, so the paths come in ascending order.
    for (const auto& [number, path] : *files)
        paths.push_back(path);
    return paths;
}
