#pragma once

// PublicSuffixList tells the public suffixes, from the list of libpsl (the list curl and browsers
// use): "com", "co.uk" or "github.io" are shared by unrelated sites, so a cookie for one of them
// would reach all of those sites.
//
// Class operations only; the list is loaded once, on first use, and then only read: any thread.

#include <string>

class PublicSuffixList {
public:
    // Whether `domain` (lower-case, without a leading ".") is a public suffix; a name of one label
    // that the list does not know ("localhost") counts as one, as in browsers.
    static bool isPublicSuffix(const std::string& domain);

    PublicSuffixList() = delete;
};
