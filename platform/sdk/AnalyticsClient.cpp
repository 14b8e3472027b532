/*
 * Records each analytics call in the client's CallRecorder; events() later reads the recorded
 * trackEvent calls back as AnalyticsEvent values.
 */
#include "platform/sdk/AnalyticsClient.h"

AnalyticsClient& AnalyticsClient::shared()
{
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::reportVersion(const std::string& version)
{
    recorder_.record("reportVersion", {version});
}

void AnalyticsClient::start(const AnalyticsConfig& config)
{
    recorder_.record("start", {config.applicationKey(), config.distributionChannel()});
}

void AnalyticsClient::trackEvent(const std::string& id)
{
    recorder_.record("trackEvent", {id});
}

void AnalyticsClient::trackEvent(const std::string& id, const std::map<std::string, std::string>& attributes)
{
    // Attributes are stored as a Value dictionary so that they show up as a JSON object in a log
    // line.
    Value::Dictionary dictionary;
    for (const auto& [name, value] : attributes)
        dictionary.emplace(name, value);
    recorder_.record("trackEvent", {id, dictionary});
}

std::vector<AnalyticsEvent> AnalyticsClient::events() const
{
    std::vector<AnalyticsEvent> events;
    for (const RecordedCall& call : recorder_.calls()) {
        // reportVersion and start calls are skipped.
        if (call.name != "trackEvent")
            continue;
        // Both trackEvent overloads record the id first; only the attributed one adds a second
        // argument, a dictionary of text values.
        AnalyticsEvent event{call.arguments.at(0).asString(), {}};
        if (call.arguments.size() > 1) {
            for (const auto& [name, value] : call.arguments.at(1).asDictionary())
                event.attributes.emplace(name, value.asString());
        }
        events.push_back(std::move(event));
    }
    return events;
}
