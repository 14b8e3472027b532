/*
 * Requests go out as the configured base URL plus the path, with the parameters signed by
 * CommonFunction, then pass by type to the HttpRequest GET or POST helper; the getters read JSON
 * and fall back to a default or an empty container.
 */
#include "core/base/AppBaseModel.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/net/HttpRequest.h"
#include "platform/foundation/NotificationCenter.h"

void AppBaseModel::sendHttpRequestWithUrl(const std::string& path, int32_t type, const Value& parameters,
                                          HttpClient::Success success, HttpClient::Failure failure)
{
    std::string url = AppConfig::appApiBase() + path;
    Value signedParameters = beforeSend(parameters);
    // A type other than postType or getType sends nothing, so neither callback ever runs.
    if (type == postType)
        postHttpRequestWithUrl(url, signedParameters, std::move(success), std::move(failure));
    else if (type == getType)
        getHttpRequestWithUrl(url, signedParameters, std::move(success), std::move(failure));
}

void AppBaseModel::getHttpRequestWithUrl(const std::string& url, const Value& parameters,
                                         HttpClient::Success success, HttpClient::Failure failure)
{
    HttpRequest::getWithUrl(url, parameters, std::move(success), std::move(failure));
}

void AppBaseModel::postHttpRequestWithUrl(const std::string& url, const Value& parameters,
                                          HttpClient::Success success, HttpClient::Failure failure)
{
    HttpRequest::postWithUrl(url, parameters, std::move(success), std::move(failure));
}

Value AppBaseModel::beforeSend(const Value& parameters) const
{
    return CommonFunction::beforeSend(parameters);
}

void AppBaseModel::postFailureNoticationName(const std::string& name, const std::string& errorMsg) const
{
    // Posted with no sender object.
    NotificationCenter::defaultCenter().post(name, nullptr, Value::dictionary({{"errdesc", errorMsg}}));
}

std::string AppBaseModel::getValueForKey(const std::string& key, const Value& from,
                                         const std::string& defaultValue) const
{
    // Both checks come before the lookup, so a non-dictionary or a missing key never reaches
    // from[key].
    if (!from.isDictionary() || !from.contains(key))
        return defaultValue;
    const Value& entry = from[key];
    return entry.isString() ? entry.asString() : entry.description();
}

Value AppBaseModel::getDictionaryForKey(const std::string& key, const Value& from) const
{
    // Unlike getValueForKey, this indexes `from` without first checking that it is a dictionary.
    const Value& entry = from[key];
    return entry.isDictionary() ? entry : Value(Value::Dictionary{});
}

Value AppBaseModel::getArrayForKey(const std::string& key, const Value& from) const
{
    // Same rule as getDictionaryForKey: any entry that is not an array becomes an empty array.
    const Value& entry = from[key];
    return entry.isArray() ? entry : Value(Value::Array{});
}
