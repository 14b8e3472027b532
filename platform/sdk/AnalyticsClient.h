#pragma once

// Usage analytics as this app sees it: the app reports its version, starts the client with its
// configuration and sends named events, some with string attributes.
//
// This is a stand-in: nothing leaves the process. Every call is kept in order in memory for tests,
// and `corvel` (or a test) may have each call appended as one JSON line to a file, so that a person
// can read what the app reported:
//   {"time": 1765500000.5, "call": "trackEvent", "arguments": ["Corvel_Push_Click", {"ArticleID": "7"}]}
// Events sent before start() are kept as well: the real client queues them until it starts.
//
// Ownership: one process-wide instance. Safe to call from any thread (pages' scripts send events
// from their own threads).

#include "platform/sdk/AnalyticsConfig.h"
#include "platform/sdk/CallRecorder.h"

#include <map>
#include <string>
#include <vector>

struct AnalyticsEvent {
    std::string id;
    std::map<std::string, std::string> attributes;
    bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsClient {
public:
    static AnalyticsClient& shared();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    void reportVersion(const std::string& version);
    void start(const AnalyticsConfig& config);
    void trackEvent(const std::string& id);
    void trackEvent(const std::string& id, const std::map<std::string, std::string>& attributes);

    // Tests and `corvel`
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    // The trackEvent calls, in order, as events (one without attributes has none).
    std::vector<AnalyticsEvent> events() const;
    bool setLogFile(const std::string& path) { return recorder_.setLogFile(path); }
    // Forgets the calls and stops writing the log file.
    void reset() { recorder_.clear(); }

private:
    AnalyticsClient() = default;

    CallRecorder recorder_;
};
