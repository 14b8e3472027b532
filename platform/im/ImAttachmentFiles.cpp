#include "platform/im/ImAttachmentFiles.h"

#include <filesystem>
#include <fstream>

std::optional<Data> ImAttachmentFiles::read(const std::string& path, size_t maxBytes)
{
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

bool ImAttachmentFiles::write(const std::string& path, const Data& data)
{
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(data.bytes.data()), std::streamsize(data.bytes.size())))
            return false;
        out.flush();
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}
