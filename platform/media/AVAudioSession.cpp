/*
 * Keeps the audio session's settings in one process-wide instance with no sound device behind it.
 * Each accessor locks Impl's mutex around the shared State, so threads see whole updates, and
 * reset() replaces State with its defaults. Activation succeeds unless activationFails is set. A
 * record-permission request answers from the stored permission or, while it is undetermined,
 * decides it from the preset answer and delivers that later on the main queue.
 */
#include "platform/media/AVAudioSession.h"

#include "platform/foundation/RunLoop.h"

#include <mutex>

namespace {

// The code the system reports for a session that cannot change its activation ('!ini').
constexpr long kSessionFailedCode = 560557673;

bool knownCategory(const std::string& category)
{
    for (const char* known : {AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient,
                              AVAudioSessionCategoryPlayback, AVAudioSessionCategoryRecord,
                              AVAudioSessionCategoryPlayAndRecord}) {
        if (category == known)
            return true;
    }
    return false;
}

void setError(NSError* error, long code)
{
    if (error)
        *error = NSError{"NSOSStatusErrorDomain", code, Value()};
}

} // namespace

struct AVAudioSession::Impl {
    struct State {
        // These defaults are what reset() returns to: solo ambient, inactive, permission granted,
        // a yes answer, the request offered and activation working.
        std::string category = AVAudioSessionCategorySoloAmbient;
        bool active = false;
        unsigned deactivationOptions = 0;
        AVAudioSessionRecordPermission permission = AVAudioSessionRecordPermission::Granted;
        bool answer = true;
        bool offersRequest = true;
        bool activationFails = false;
    };
    mutable std::mutex mutex;
    State state;
};

AVAudioSession::AVAudioSession()
    : impl_(std::make_unique<Impl>())
{
}

AVAudioSession::~AVAudioSession() = default;

AVAudioSession& AVAudioSession::sharedInstance()
{
    // A function-local static is built once on first use, and that construction is thread-safe in
    // C++11 and later.
    static AVAudioSession session;
    return session;
}

bool AVAudioSession::setCategory(const std::string& category, NSError* error)
{
    if (!knownCategory(category)) {
        setError(error, -50);  // a parameter error
        return false;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->state.category = category;
    return true;
}

std::string AVAudioSession::category() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state.category;
}

bool AVAudioSession::setActive(bool active, unsigned options, NSError* error)
{
    std::lock_guard lock(impl_->mutex);
    // When activation is set to fail, neither the active flag nor the options change, for
    // activation and deactivation alike.
    if (impl_->state.activationFails) {
        setError(error, kSessionFailedCode);
        return false;
    }
    impl_->state.active = active;
    // Options are kept only from a deactivation, so activating leaves the last deactivation's
    // options readable.
    if (!active)
        impl_->state.deactivationOptions = options;
    return true;
}

bool AVAudioSession::isActive() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state.active;
}

unsigned AVAudioSession::lastDeactivationOptions() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state.deactivationOptions;
}

bool AVAudioSession::respondsToRequestRecordPermission() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state.offersRequest;
}

void AVAudioSession::requestRecordPermission(std::function<void(bool granted)> response)
{
    std::unique_lock lock(impl_->mutex);
    // A decided permission answers synchronously, after the lock is released, so the callback may
    // call back into the session without deadlocking.
    if (impl_->state.permission != AVAudioSessionRecordPermission::Undetermined) {
        bool granted = impl_->state.permission == AVAudioSessionRecordPermission::Granted;
        lock.unlock();
        if (response)
            response(granted);
        return;
    }
    bool granted = impl_->state.answer;
    // The answer is stored before the callback is posted, so recordPermission() reports it as soon
    // as this returns and a second request answers at once.
    impl_->state.permission = granted ? AVAudioSessionRecordPermission::Granted : AVAudioSessionRecordPermission::Denied;
    lock.unlock();
    if (response)
        MainQueue::post([response = std::move(response), granted] { response(granted); });
}

AVAudioSessionRecordPermission AVAudioSession::recordPermission() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state.permission;
}

void AVAudioSession::setRecordPermission(AVAudioSessionRecordPermission permission)
{
    std::lock_guard lock(impl_->mutex);
    // Setting Undetermined makes the next request decide again from the stored answer.
    impl_->state.permission = permission;
}

void AVAudioSession::setRecordPermissionAnswer(bool granted)
{
    std::lock_guard lock(impl_->mutex);
    impl_->state.answer = granted;
}

void AVAudioSession::setOffersRecordPermissionRequest(bool offers)
{
    std::lock_guard lock(impl_->mutex);
    impl_->state.offersRequest = offers;
}

void AVAudioSession::setActivationFails(bool fails)
{
    std::lock_guard lock(impl_->mutex);
    impl_->state.activationFails = fails;
}

void AVAudioSession::reset()
{
    std::lock_guard lock(impl_->mutex);
    impl_->state = Impl::State();
}
