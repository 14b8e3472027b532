/*
 * Holds what a page's scripts set for its screen under one lock, and queues work bound for the
 * main thread under a second lock. setPageAddress picks the key that setBackAction files rules
 * under, and readers get copies. enqueue adds work and may block the script thread.
 * takeWaitingWork empties the line and wakes those waiting, and close ends every wait.
 */
#include "web/PageScriptState.h"

#include "core/share/ShareInfoModel.h"

#include <utility>

void PageScriptState::setPageAddress(std::string address)
{
    std::lock_guard lock(mutex_);
    pageAddress_ = std::move(address);
}

void PageScriptState::setBackAction(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                                    const std::string& alertMsg)
{
    // Only the low 32 bits count: 4294967297 gives "1", and 4294967295 gives "-1".
    setBackAction(Value(std::to_string(static_cast<int32_t>(static_cast<uint32_t>(type)))), currentUrl, targetUrl,
                  alertMsg);
}

void PageScriptState::setBackAction(const Value& type, const std::string& currentUrl, const std::string& targetUrl,
                                    const std::string& alertMsg)
{
    std::lock_guard lock(mutex_);
    // The rule is copied out, filled in and written back, so any other keys it had are kept.
    Value entry = backActions_[pageAddress_];
    if (!entry.isDictionary())
        entry = Value::Dictionary{};
    entry.set("type", type);
    entry.set("currentUrl", currentUrl);
    entry.set("targetUrl", targetUrl);
    entry.set("alertMsg", alertMsg);
    backActions_.set(pageAddress_, std::move(entry));
}

Value PageScriptState::backActionForUrl(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    return backActions_[address];
}

Value PageScriptState::backActionDictionary() const
{
    std::lock_guard lock(mutex_);
    return backActions_;
}

std::shared_ptr<ShareInfoModel> PageScriptState::shareInfo() const
{
    std::lock_guard lock(mutex_);
    return shareInfo_;
}

void PageScriptState::setShareInfo(std::shared_ptr<ShareInfoModel> shareInfo)
{
    std::lock_guard lock(mutex_);
    shareInfo_ = std::move(shareInfo);
}

bool PageScriptState::enqueue(const std::string& setting, Work work)
{
    std::unique_lock lock(workMutex_);
    if (setting.empty()) {
        // Once kLongestWait passes, the work is added even without room.
        room_.wait_for(lock, kLongestWait, [this] { return closed_ || essentialWaiting_ < kMaximumEssential; });
        ++essentialWaiting_;
    } else {
        // Dropping the older entry of the same key puts the newest value at the end of the line.
        std::erase_if(waiting_, [&setting](const Waiting& entry) { return entry.setting == setting; });
    }
    waiting_.push_back({setting, std::move(work)});
    // This is true only for the first enqueue since the last take.
    return !std::exchange(takerPosted_, true);
}

std::vector<PageScriptState::Work> PageScriptState::takeWaitingWork()
{
    std::vector<Work> taken;
    {
        std::lock_guard lock(workMutex_);
        taken.reserve(waiting_.size());
        for (Waiting& entry : waiting_)
            taken.push_back(std::move(entry.work));
        waiting_.clear();
        essentialWaiting_ = 0;
        takerPosted_ = false;
    }
    // Scripts waiting for room find an empty count once they wake.
    room_.notify_all();
    return taken;
}

void PageScriptState::close()
{
    {
        std::lock_guard lock(workMutex_);
        closed_ = true;
    }
    room_.notify_all();
}
