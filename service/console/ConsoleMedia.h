#pragma once

// The chat media commands of `corvel`: the concierge (the end given) sends a picture, a movie or a place, the
// traveller picks a photo or a camera shot in the image picker that the chat put on the screen,
// taps a message's picture, movie, place or voice to open what shows it, and holds a picture to
// save it to the photo album; and what the chat has no button for: a voice recording of some seconds
// through the chat's recording handlers, and the map that sends a place.
//
// Class operations only; main thread.

#include "service/ConciergeEnd.h"

#include <string>

class ChatBaseBubbleView;
class ChatImageBubbleView;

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
    // The bubble of a chat message, whose middle a tap on its content touches (a movie's play
    // button): the row "S R" of the chat's list, or the newest row whose line shows the text
    // ("[video]", an address, "7'"), scrolled into sight; under the share sheet, an alert or an
    // overlay, which take the drag, only a row in sight. Null, with the problem for the person, when
    // there is none.
    static ChatBaseBubbleView* chatBubble(const std::string& arguments, std::string& problem);
    // Holds the picture for its save offer: the press the picture's bubble makes but the app puts on
    // no view.
    static void holdPicture(ChatImageBubbleView& picture);
    // The pictures saved in the photo album, for the person to read.
    static std::string album();

    // What the app has no button for, driven as the button would
    // "SECONDS [WAV-FILE | cancel]": the hold-to-talk button held on the open chat for SECONDS of
    // real time (0.1 to 60) while the microphone hears the WAV file (silence without one), then let go
    // on it (the recording is sent) or, with cancel, dragged off it and let go there (it is dropped).
    static std::string record(const std::string& arguments);
    // The more panel's location button, which the panel does not show: the open chat opens the map
    // that sends a place.
    static std::string openMapToSend();
    // "LAT LON [NAME]": the map on the screen that looks for the person finds them there, and the
    // phone's geocoder names the place NAME (without NAME it names no place). "fail [SUGGESTION]":
    // the map cannot locate the person (error code 0, with that recovery suggestion).
    static std::string locate(const std::string& arguments);

    ConsoleMedia() = delete;
};
