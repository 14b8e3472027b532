#pragma once

// How the client prepares an image for sending: the quality (0 to 1) of the JPEG it stores and
// sends. The app supplies its own options object; the client only reads it.
class ImImageOptions {
public:
    virtual ~ImImageOptions() = default;
    virtual double compressionQuality() const = 0;
};
