/*
 * Writes go to a uniquely named temporary beside the target, through a 64 KB buffer; commit
 * renames it onto the target, and an empty temporary name means nothing is left to remove.
 */
#include "chat/voice/StagedFile.h"

#include <cstdlib>
#include <unistd.h>


StagedFile::StagedFile(std::string target)
    : target_(std::move(target))
    , temporary_(target_ + ".tmp-XXXXXX")
    , buffer_(std::make_unique<char[]>(kBufferSize))
{
    // mkstemp replaces the XXXXXX in temporary_ with the real name, so the string holds the actual
    // path afterwards.
    int fd = ::mkstemp(temporary_.data());
    if (fd < 0) {
        temporary_.clear();
        return;
    }
    file_ = ::fdopen(fd, "w+b");
    if (file_)
        std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
    if (!file_) {
        ::close(fd);
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}

StagedFile::~StagedFile()
{
    if (file_)
        std::fclose(file_);
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
}

bool StagedFile::commit()
{
    if (!file_)
        return false;
    bool written = !std::ferror(file_);
    // fclose flushes the buffer, so a late write error shows up only here.
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written || std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return false;
    temporary_.clear();
    return true;
}
