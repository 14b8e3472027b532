#pragma once

// A file written under a temporary name beside its target and moved into place only when the writer
// commits: readers never see a half-written file, and one that fails or is given up leaves nothing
// behind (an older file at the target stays as it was). Voice copies are reused whenever a file
// exists at their path, so a conversion cut short must not leave one there.
//
// Owned by the one function that writes it, on that function's thread; copying is deleted.

#include <cstdio>
#include <memory>
#include <string>

class StagedFile {
public:
    // Creates the temporary file beside `target`; file() is null when that fails.
    explicit StagedFile(std::string target);
    // Removes the temporary file unless commit() succeeded.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The open temporary file (binary, read and write), or null.
    FILE* file() const { return file_; }

    // Closes the file and renames it to the target. False when a write failed (the stream's error
    // flag or the close reports it) or the rename failed; the temporary file is gone either way.
    bool commit();

private:
    // Written in blocks of this size: a minute of voice WAV takes about 30 writes, not 470.
    static constexpr size_t kBufferSize = 64 * 1024;

    std::string target_;
    std::string temporary_;
    std::unique_ptr<char[]> buffer_;  // the stream's buffer; outlives the stream
    FILE* file_ = nullptr;
};
