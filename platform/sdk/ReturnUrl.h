#pragma once

// A URL through which another app (WeChat, the Alipay wallet) returns to this one, with its query
// split into items: "scheme://host/path?name=value&...". Scheme and host are lower-cased (as Url
// gives them); item names and values are percent-decoded ("+" stays a plus); a name given twice
// keeps its first value. Text that is not a URL parses as nothing.

#include <map>
#include <optional>
#include <string>

struct ReturnUrl {
    std::string scheme;
    std::string host;
    std::map<std::string, std::string> query;

    static std::optional<ReturnUrl> parse(const std::string& text);
    // The query value for `name`, empty when absent.
    std::string parameter(const std::string& name) const;
    // The query value for `name` when it is a whole decimal number that fits an int.
    std::optional<int> integerParameter(const std::string& name) const;
};
