#pragma once

// The base of every request model and of the records built from JSON. It sends app-API requests
// (the host from AppConfig in front of the path, the parameters signed), posts failure notifications,
// and reads JSON defensively: a missing or wrongly typed value gives the default, never a failure.
//
// Models live in shared_ptr; a model that must outlive its request captures shared_from_this() in the
// blocks it passes. Main thread only; replies arrive on the main queue.

#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"

#include <cstdint>
#include <memory>
#include <string>

class AppBaseModel : public AppObject, public std::enable_shared_from_this<AppBaseModel> {
public:
    // Request types: both go out as GET; any other type sends nothing.
    static constexpr int32_t getType = 1;
    static constexpr int32_t postType = 2;

    AppBaseModel() = default;
    ~AppBaseModel() override = default;
    AppBaseModel(const AppBaseModel&) = delete;
    AppBaseModel& operator=(const AppBaseModel&) = delete;

    // Requests
    // `path` begins with "/". The parameters are signed for every type, even one that then sends
    // nothing.
    void sendHttpRequestWithUrl(const std::string& path, int32_t type, const Value& parameters,
                                HttpClient::Success success, HttpClient::Failure failure);
    void getHttpRequestWithUrl(const std::string& url, const Value& parameters, HttpClient::Success success,
                               HttpClient::Failure failure);
    void postHttpRequestWithUrl(const std::string& url, const Value& parameters, HttpClient::Success success,
                                HttpClient::Failure failure);
    Value beforeSend(const Value& parameters) const;

    // Posts `name` on the default notification centre with the user info {"errdesc": errorMsg}.
    void postFailureNoticationName(const std::string& name, const std::string& errorMsg) const;

    // Typed getters
    // The entry of a dictionary as text: a text as it is, anything else as its description (a JSON
    // null gives "<null>"); the default when `from` is not a dictionary or has no entry for the key.
    std::string getValueForKey(const std::string& key, const Value& from, const std::string& defaultValue) const;
    // The entry when it is a dictionary (an array), else an empty one.
    Value getDictionaryForKey(const std::string& key, const Value& from) const;
    Value getArrayForKey(const std::string& key, const Value& from) const;
};
