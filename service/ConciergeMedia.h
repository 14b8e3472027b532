#pragma once

// The concierge's pictures, movies and places: messages from the concierge account whose files the
// messaging server keeps for the app to download (a picture with a thumbnail of at most 200 pixels a
// side, a movie with its length and a picture of its first frame as the thumbnail). The files are read
// from this machine, whole, up to kMaxFileBytes; a picture must be PNG or JPEG and a movie something
// libavformat reads, or nothing is sent.
//
// The bodies are made over any server that keeps files (PutFile); the send functions deliver them
// through the in-process scripted server, which keeps the files itself.
//
// Class operations only; any thread (the server runs the delivery on its own queue).

#include "platform/im/ImMessageBody.h"
#include "platform/im/ScriptedImTransport.h"

#include <functional>
#include <memory>
#include <optional>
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

    // Puts a file named `name` on the messaging server; its address there, or nothing when it could not.
    using PutFile = std::function<std::optional<std::string>(const std::string& name, Data bytes)>;

    // The body for the file at `path`, its files put with `put`; null, with `problem` saying why,
    // when nothing can be sent.
    static std::shared_ptr<ImMessageBody> imageBody(const std::string& path, const PutFile& put, std::string& problem);
    static std::shared_ptr<ImMessageBody> videoBody(const std::string& path, const PutFile& put, std::string& problem);
    // An AMR-NB voice message; its length is read from the file.
    static std::shared_ptr<ImMessageBody> voiceBody(const std::string& amrPath, const PutFile& put, std::string& problem);
    static std::shared_ptr<ImMessageBody> locationBody(double latitude, double longitude, const std::string& address,
                                                       std::string& problem);

    // How the scripted server keeps the concierge's files: under addresses of our choosing.
    static PutFile scriptedPut(ScriptedImTransport& server);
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
