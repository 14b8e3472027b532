/*
 * Keeps a process-wide table of system sounds, guarded by a mutex and keyed by id; each entry
 * holds a file path and an optional completion. Every call here records itself in
 * AudioServicesCalls. Creating a sound needs an existing regular file and hands out the next id,
 * counting up from 4097. Adding a completion to the vibrate id first puts a "vibrate" entry in the
 * table. Playing copies the completion under the lock and posts it to the main queue after
 * unlocking, so the lock is not held when the completion runs.
 */
#include "platform/media/AudioServices.h"

#include "platform/foundation/RunLoop.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace {

struct SystemSound {
    std::string path;
    std::function<void(SystemSoundID)> completion;
};

struct Sounds {
    std::mutex mutex;
    std::map<SystemSoundID, SystemSound> byId;
    SystemSoundID nextId = 4097;  // the system's own sounds lie below
};

Sounds& sounds()
{
    static Sounds all;
    return all;
}

} // namespace

CallRecorder& AudioServicesCalls()
{
    static CallRecorder calls;
    return calls;
}

OSStatus AudioServicesCreateSystemSoundID(const std::string& path, SystemSoundID* outSoundID)
{
    std::error_code ignored;
    // The error_code overload of is_regular_file does not throw. A missing path, a directory or a
    // null out-pointer gives an error and records the path with an empty value.
    if (!outSoundID || !std::filesystem::is_regular_file(path, ignored)) {
        AudioServicesCalls().record("create", {path, Value()});
        return kAudioServicesSystemSoundUnspecifiedError;
    }
    SystemSoundID id = 0;
    {
        std::lock_guard lock(sounds().mutex);
        // Ids are never reused, because disposing a sound erases its entry but does not lower
        // nextId.
        id = sounds().nextId++;
        sounds().byId[id] = SystemSound{path, nullptr};
    }
    *outSoundID = id;
    AudioServicesCalls().record("create", {path, int64_t(id)});
    return kAudioServicesNoError;
}

OSStatus AudioServicesAddSystemSoundCompletion(SystemSoundID soundID, std::function<void(SystemSoundID)> completion)
{
    AudioServicesCalls().record("addCompletion", {int64_t(soundID)});
    std::lock_guard lock(sounds().mutex);
    // The vibrate id is never created, so it gets its entry here on first use. try_emplace leaves
    // an existing entry and its completion untouched.
    if (soundID == kSystemSoundID_Vibrate)
        sounds().byId.try_emplace(soundID, SystemSound{"vibrate", nullptr});
    auto found = sounds().byId.find(soundID);
    if (found == sounds().byId.end())
        return kAudioServicesBadSpecifierError;
    found->second.completion = std::move(completion);
    return kAudioServicesNoError;
}

void AudioServicesRemoveSystemSoundCompletion(SystemSoundID soundID)
{
    AudioServicesCalls().record("removeCompletion", {int64_t(soundID)});
    std::lock_guard lock(sounds().mutex);
    if (auto found = sounds().byId.find(soundID); found != sounds().byId.end())
        found->second.completion = nullptr;
}

void AudioServicesPlaySystemSound(SystemSoundID soundID)
{
    std::function<void(SystemSoundID)> completion;
    // An unknown id is still recorded as a play, with an empty path unless it is the vibrate id.
    std::string what = soundID == kSystemSoundID_Vibrate ? "vibrate" : "";
    {
        std::lock_guard lock(sounds().mutex);
        if (auto found = sounds().byId.find(soundID); found != sounds().byId.end()) {
            what = found->second.path;
            // The completion is copied, so it still runs if the sound is disposed before the
            // posted task runs.
            completion = found->second.completion;
        }
    }
    AudioServicesCalls().record("play", {int64_t(soundID), what});
    if (completion)
        MainQueue::post([completion, soundID] { completion(soundID); });
}

OSStatus AudioServicesDisposeSystemSoundID(SystemSoundID soundID)
{
    AudioServicesCalls().record("dispose", {int64_t(soundID)});
    std::lock_guard lock(sounds().mutex);
    // erase returns how many entries it removed, which is 0 for an unknown id.
    return sounds().byId.erase(soundID) ? kAudioServicesNoError : kAudioServicesBadSpecifierError;
}
