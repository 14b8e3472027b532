#pragma once

// The concierge's pictures, movies and places: messages from the concierge account whose files the
// messaging server keeps for the app to download (a picture with a thumbnail of at most 200 pixels a
// side, a movie with its length and a picture of its first frame as the thumbnail). The files are read
// from this machine, whole, up to kMaxFileBytes; a picture must be PNG or JPEG and a movie something
// libavformat reads, or nothing is sent.
//
// Class operations only; any thread (the server runs the delivery on its own queue).

#include "platform/im/ScriptedImTransport.h"

#include <memory>
#include <string>

class ConciergeMedia {
public:
    static constexpr size_t kMaxFileBytes = 32u << 20;

    // What the concierge sends when nobody names a file or a place: a picture and a short movie
    // shipped with the service's sources, and the square where the city's tours meet.
    struct Place {
        double latitude = 0;
        double longitude = 0;
        std::string address;
    };
    static std::string picturePath();
    static std::string moviePath();
    static Place meetingPlace();

    // Each returns what went wrong for the person to read; empty when the message went out. The
    // message carries `extension` (an agent's block, ConciergeAgents::extensionOf) unless it is null.
    static std::string sendImage(ScriptedImTransport& server, const std::string& sender, const std::string& path,
                                 const Value& extension = Value());
    static std::string sendVideo(ScriptedImTransport& server, const std::string& sender, const std::string& path,
                                 const Value& extension = Value());
    static std::string sendLocation(ScriptedImTransport& server, const std::string& sender, double latitude,
                                    double longitude, const std::string& address, const Value& extension = Value());

    ConciergeMedia() = delete;
};
