#pragma once

// The request signature: SHA-1 over M + "&" + P + "&" + M + K, where P is the joined parameter text,
// M renders the digits of P's `cv_timestamp` value, last digit first, through the digit table, and K
// is the signing key (both in AppConfig). The app signs with it; the local service checks with it.

#include <cstddef>

constexpr size_t kRequestSignSize = 41;  // 40 lowercase hexadecimal characters and a NUL

// Writes the signature of the NUL-terminated UTF-8 text `parameters` into `out` (at least 41 bytes)
// and returns `out`; returns null, writing nothing, when either is missing. A text without
// "cv_timestamp", or one that ends right after it, is signed with an empty M.
char* RequestSign_build(const char* parameters, char* out);
