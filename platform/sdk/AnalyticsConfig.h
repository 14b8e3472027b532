#pragma once

// The settings with which usage analytics starts: the application key of the analytics account and
// the distribution channel. The app fills the shared configuration at launch and hands it to
// AnalyticsClient::start, which copies it.
//
// Ownership: one shared instance (other instances may be made, e.g. by tests). Main thread only.

#include <string>

class AnalyticsConfig {
public:
    static AnalyticsConfig& shared();

    const std::string& applicationKey() const { return applicationKey_; }
    void setApplicationKey(std::string key) { applicationKey_ = std::move(key); }
    const std::string& distributionChannel() const { return distributionChannel_; }
    void setDistributionChannel(std::string channel) { distributionChannel_ = std::move(channel); }

private:
    std::string applicationKey_;
    std::string distributionChannel_;
};
