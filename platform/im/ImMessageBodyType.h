#pragma once

#include <cstdint>

// The kind of a message body; the numbers are the ones stored and the ones the app compares with.
enum class ImMessageBodyType : int64_t {
    Text = 1,
    Image = 2,
    Video = 3,
    Location = 4,
    Voice = 5,
    File = 6,
    Command = 7,
};

// Where the download of an attachment (or of its thumbnail) stands.
enum class ImDownloadStatus : int64_t {
    Downloading = 0,
    Succeeded = 1,
    Failed = 2,
    NotStarted = 3,
};
