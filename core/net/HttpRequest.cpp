/*
 * Both request forms go through one sender. It logs the call, then logs the reply or the error,
 * and hands the outcome to the caller's callback when one is given.
 */
#include "core/net/HttpRequest.h"

#include "core/base/CommonFunction.h"

namespace {

void send(const std::string& method, const std::string& url, const Value& parameters, HttpClient::Success success,
          HttpClient::Failure failure)
{
    CommonFunction::printLog(method + ":" + url + " params:" + parameters.description());
    // A fresh client per request, so the time-out set on it applies to this request alone.
    auto client = HttpClient::create();
    client->setTimeout(HttpRequest::timeout);
    // The method name is copied into both callbacks only for their log lines; the parameters pass
    // through beforeSend before they go out.
    client->get(
        url, HttpRequest::beforeSend(parameters),
        [method, success = std::move(success)](const Value& reply) {
            CommonFunction::printLog(method + " success " + reply.description());
            if (success)
                success(reply);
        },
        [method, failure = std::move(failure)](const HttpError& error) {
            CommonFunction::printLog(method + " failure " + error.description());
            if (failure)
                failure(error);
        });
}

} // namespace

void HttpRequest::getWithUrl(const std::string& url, const Value& parameters, HttpClient::Success success,
                             HttpClient::Failure failure)
{
    send("get", url, parameters, std::move(success), std::move(failure));
}

void HttpRequest::postWithUrl(const std::string& url, const Value& parameters, HttpClient::Success success,
                              HttpClient::Failure failure)
{
    send("post", url, parameters, std::move(success), std::move(failure));
}

Value HttpRequest::beforeSend(const Value& parameters)
{
    return parameters;
}
