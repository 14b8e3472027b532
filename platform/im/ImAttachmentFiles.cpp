/*
 * Reads and writes attachment files whole and names them after server ids. read sizes the file
 * before allocating and refuses anything over the cap; write goes through AtomicFile. safeName
 * turns any text into a flat file name, and removeFilesOfMessages matches files by that name to
 * delete a message's files.
 */
#include "platform/im/ImAttachmentFiles.h"

#include "platform/foundation/AtomicFile.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unordered_set>

std::optional<Data> ImAttachmentFiles::read(const std::string& path, size_t maxBytes)
{
    // Opening at the end lets tellg give the size before any memory is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > maxBytes)
        return std::nullopt;
    Data data;
    data.bytes.resize(size_t(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.bytes.data()), size))
        return std::nullopt;
    return data;
}

bool ImAttachmentFiles::write(const std::string& path, const Data& data, std::string* why)
{
    return AtomicFile::write(path, data, why);
}

std::string ImAttachmentFiles::safeName(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '-') {
            name += char(c);
        } else {
            name += '%';
            // Example: "a.b" becomes "a%2Eb", so '.', '/' and '~' never appear in a safe name.
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    if (name.size() > 120)
        name = name.substr(0, 100) + "-" + std::to_string(std::hash<std::string>{}(text));
    return name;
}

void ImAttachmentFiles::removeFilesOfMessages(const std::string& filesFolder, const std::vector<std::string>& ids)
{
    std::unordered_set<std::string> stems;
    for (const std::string& id : ids)
        stems.insert(safeName(id));
    std::error_code error;
    for (std::filesystem::directory_iterator it(filesFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A safe name holds neither '.' nor '~', so the text before the first of them is exactly
        // the message's safe name.
        const size_t stemEnd = name.find_first_of(".~");
        std::error_code ignored;
        // Only regular files directly in the folder are removed; errors on single entries are
        // ignored, and an iteration error ends the loop.
        if (stemEnd == std::string::npos || !stems.contains(name.substr(0, stemEnd)) || !it->is_regular_file(ignored))
            continue;
        std::filesystem::remove(it->path(), ignored);
    }
}
