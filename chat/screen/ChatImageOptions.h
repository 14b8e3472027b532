#pragma once

// The image-send options of the chat: the quality of the JPEG that the messaging client stores and
// sends for a picture (0 to 1). A new instance holds 0; the chat's image road sets 0.6.
//
// A plain value; safe to read from any thread once shared.

#include "platform/im/ImImageOptions.h"

class ChatImageOptions : public ImImageOptions {
public:
    double compressionQuality() const override { return compressionQuality_; }
    void setCompressionQuality(double quality) { compressionQuality_ = quality; }

private:
    double compressionQuality_ = 0;
};
