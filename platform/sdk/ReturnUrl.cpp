/*
 * Parses a URL through Url and splits its query on '&' and then on the first '=' into
 * percent-decoded items; parameter and integerParameter look those items up by name.
 */
#include "platform/sdk/ReturnUrl.h"

#include "platform/foundation/Url.h"

#include <charconv>

namespace {

std::map<std::string, std::string> queryItems(const std::string& query)
{
    std::map<std::string, std::string> items;
    size_t start = 0;
    // The test uses <= so that the last item is read, whether it follows the final '&' or is the
    // whole query; an empty query gives one empty item, which is skipped.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string_view item = std::string_view(query).substr(start, end - start);
        size_t equals = item.find('=');
        std::string name = Url::percentDecode(item.substr(0, equals));
        std::string value = equals == std::string_view::npos ? "" : Url::percentDecode(item.substr(equals + 1));
        // Items with an empty name are dropped, and emplace keeps the first value of a repeated
        // name. For example, "a=1&&a=2&=3&b" gives {a: "1", b: ""}.
        if (!name.empty())
            items.emplace(std::move(name), std::move(value));
        start = end + 1;
    }
    return items;
}

}  // namespace

std::optional<ReturnUrl> ReturnUrl::parse(const std::string& text)
{
    std::optional<Url> url = Url::parse(text);
    if (!url)
        return std::nullopt;
    ReturnUrl parsed{url->scheme(), url->host(), {}};
    if (url->query())
        parsed.query = queryItems(*url->query());
    return parsed;
}

std::string ReturnUrl::parameter(const std::string& name) const
{
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

std::optional<int> ReturnUrl::integerParameter(const std::string& name) const
{
    auto it = query.find(name);
    if (it == query.end())
        return std::nullopt;
    const std::string& text = it->second;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text and out-of-range values are rejected: "42" gives 42, while "42x" and "" give
    // nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
