#pragma once

// A download that blocks its caller until the bytes are there, for the few places that wait for a
// picture on purpose ([NSData dataWithContentsOfURL:]). It never waits without a bound: the whole
// transfer, redirects included, has a time-out, and a body above a size cap is dropped as it grows.
// Only http and https, GET, no cookies; a status outside 200-299 counts as no data. Redirects are
// followed, at most ten, to the same scheme, host and port only, as HttpClient does: a redirect to
// another server counts as no data.
//
// Class operations only; any thread (the caller's thread runs the transfer, no main-queue work).

#include "platform/foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>

class DataDownload {
public:
    // The body at `url`, or nothing on any failure (an address that is no URL, no answer within
    // `timeoutSeconds`, an error status, a redirect refused, more than `maxBytes`).
    static std::optional<Data> contentsOfUrl(const std::string& url, double timeoutSeconds, size_t maxBytes);

    DataDownload() = delete;
};
