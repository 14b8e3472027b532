#pragma once

// The chat media commands of `corvel`: the concierge (the end given) sends a picture, a movie or a place, the
// traveller picks a photo or a camera shot in the image picker that the chat put on the screen,
// taps a message's picture, movie, place or voice to open what shows it, and holds a picture to
// save it to the photo album.
//
// Class operations only; main thread.

#include "service/ConciergeEnd.h"

#include <string>

class ConsoleMedia {
public:
    // Each returns what went wrong for the person to read; empty when it was done. Left empty, the
    // file or the place is the concierge's own (ConciergeMedia). The concierge sends to `traveller`.
    static std::string receiveImage(ConciergeEnd& concierge, const std::string& traveller, const std::string& path);
    static std::string receiveVideo(ConciergeEnd& concierge, const std::string& traveller, const std::string& path);
    // "LAT LON ADDRESS": degrees, then the address text (may hold spaces).
    static std::string receiveLocation(ConciergeEnd& concierge, const std::string& traveller,
                                       const std::string& arguments);
    // "photo FILE" or "camera FILE": the file chosen in the picker on the screen; "cancel" closes it.
    static std::string pick(const std::string& arguments);
    // Taps the content of a chat message, in the middle of its bubble (a movie's play button): the
    // row "S R" of the chat's list, or the newest row whose line shows the text ("[video]", an
    // address, "7'").
    static std::string tapBubble(const std::string& arguments);
    // Holds the picture of a chat message (named as for tapBubble) for its save offer: the press the
    // picture's bubble makes but the app puts on no view.
    static std::string pressPicture(const std::string& arguments);
    // The pictures saved in the photo album, for the person to read.
    static std::string album();

    ConsoleMedia() = delete;
};
