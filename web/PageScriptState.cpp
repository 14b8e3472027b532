#include "web/PageScriptState.h"

#include "web/ShareInfoModel.h"

void PageScriptState::setPageAddress(std::string address)
{
    std::lock_guard lock(mutex_);
    pageAddress_ = std::move(address);
}

void PageScriptState::setBackAction(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                                    const std::string& alertMsg)
{
    setBackAction(Value(std::to_string(static_cast<int32_t>(static_cast<uint32_t>(type)))), currentUrl, targetUrl,
                  alertMsg);
}

void PageScriptState::setBackAction(const Value& type, const std::string& currentUrl, const std::string& targetUrl,
                                    const std::string& alertMsg)
{
    std::lock_guard lock(mutex_);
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

bool PageScriptState::admitMainQueueWork()
{
    if (queued_.fetch_add(1) < kMaximumQueued)
        return true;
    --queued_;
    return false;
}

void PageScriptState::mainQueueWorkRan()
{
    --queued_;
}
