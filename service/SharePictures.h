#pragma once

// The pictures that the service's pages offer as their share thumbnails: products share a large
// camera-sized photo whose detail survives squeezing (the app must shrink it through its 400, 250 and
// 150 steps before it fits WeChat's limit), articles a small picture that is sent as it is.
//
// Made once, on first use, with the platform's codec; the same bytes on every run. Any thread.

#include <string>

class SharePictures {
public:
    static constexpr const char* largePath = "/images/share/large.jpg";
    static constexpr const char* smallPath = "/images/share/small.jpg";

    static const std::string& large();  // JPEG
    static const std::string& small();  // JPEG

    SharePictures() = delete;
};
