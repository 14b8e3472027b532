#pragma once

// AVFoundation's audio session: the app's category (how its sound mixes with others and whether it
// may record) and its activation, and the request for permission to record. There is no sound device:
// the session keeps what the app set, which tests and `corvel` read.
//
// What a person or the phone decides is a setting: whether the record permission was already given
// or refused, what the person answers when asked, whether this system offers the request at all, and
// (for tests) whether activation fails. One instance per process; safe from any thread.

#include "platform/foundation/NSError.h"

#include <functional>
#include <memory>
#include <string>

inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

enum AVAudioSessionSetActiveOptions : unsigned {
    AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1,
};

enum class AVAudioSessionRecordPermission { Undetermined, Denied, Granted };

class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    // The category; AVAudioSessionCategorySoloAmbient until set. An unknown name is refused.
    bool setCategory(const std::string& category, NSError* error = nullptr);
    std::string category() const;

    bool setActive(bool active, unsigned options = 0, NSError* error = nullptr);
    bool isActive() const;
    // The options of the last deactivation (whether other apps were told they may play again).
    unsigned lastDeactivationOptions() const;

    // Whether this system offers the record-permission request (phones before iOS 7 do not).
    bool respondsToRequestRecordPermission() const;
    // Asks for permission to record. Once the permission is decided, `response` runs at once with it;
    // while it is undetermined, the person is asked, and their answer arrives on the main queue after
    // this returns (and is kept).
    void requestRecordPermission(std::function<void(bool granted)> response);
    AVAudioSessionRecordPermission recordPermission() const;

    // Settings: the phone's and the person's part.
    void setRecordPermission(AVAudioSessionRecordPermission permission);  // default Granted
    void setRecordPermissionAnswer(bool granted);                        // default true
    void setOffersRecordPermissionRequest(bool offers);                  // default true
    void setActivationFails(bool fails);                                 // default false
    // Back to a new session with the default settings; for tests.
    void reset();

    AVAudioSession(const AVAudioSession&) = delete;
    AVAudioSession& operator=(const AVAudioSession&) = delete;

private:
    AVAudioSession();
    ~AVAudioSession();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
