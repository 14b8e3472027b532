#pragma once

// An error of the messaging client: a numeric code the app may branch on and a text for people.
// The codes the app reads have names here; the others are ours and stable, since a person may look
// one up in a log.

#include <string>
#include <utility>

struct ImError {
    // Account and log-in
    static constexpr int InvalidCredentials = 1002;  // no account or password given
    static constexpr int NotLoggedIn = 1003;         // the call needs a logged-in account
    static constexpr int AlreadyLoggedIn = 1009;     // a log-in while an account is logged in
    static constexpr int ServerUnreachable = 1010;   // the transport could not reach the server
    // Messages
    static constexpr int InvalidMessage = 1011;      // no receiver, no body, or a body that cannot be sent
    static constexpr int MessageNotFound = 1012;     // no stored message with that id
    static constexpr int ForbiddenWords = 1015;      // the server refused the message's words
    static constexpr int SendRefused = 1016;         // the server refused the message for another reason
    // Chat rooms
    static constexpr int ChatroomNotFound = 1041;
    static constexpr int AlreadyInChatroom = 1042;   // the app treats this as a successful join
    // Attachments
    static constexpr int AttachmentMissing = 1301;   // the message has no file to send or fetch
    static constexpr int AttachmentFailed = 1302;    // upload, download or saving the file failed
    // The account's history on this device
    static constexpr int HistoryUnreadable = 1401;   // the database was damaged or unreadable and was set aside
    static constexpr int HistoryWriteFailed = 1402;  // a change could not be written to the database
    static constexpr int HistoryUnavailable = 1403;  // the database cannot be used for now and is left as it is

    ImError() = default;
    ImError(int code, std::string description, std::string reason = {})
        : code(code), description(std::move(description)), reason(std::move(reason))
    {
    }

    int code = 0;
    std::string description;
    // Why, in words a person can act on, when this device is the cause ("the disk is full"): what
    // the screen that shows the failure says with it. Empty for everything else.
    std::string reason;
    bool operator==(const ImError&) const = default;
};
