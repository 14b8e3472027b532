#pragma once

// SHA-1 (FIPS 180-1) as plain functions over byte strings, for the request signature only.
//
// A Sha1Ctx is a plain value owned by its caller: start it with Sha1Ctx_init (or let
// Sha1_digest make one), feed bytes with Sha1Ctx_update, take the digest with Sha1Ctx_final, which
// also resets the context so that it can hash again. No allocation, no global state: any thread may
// use its own context.

#include <cstddef>
#include <cstdint>

constexpr size_t kSha1BlockSize = 64;
constexpr size_t kSha1DigestSize = 20;
constexpr size_t kSha1HexSize = 41;  // 40 hexadecimal characters and a NUL

struct Sha1Ctx {
    uint8_t block[kSha1BlockSize];  // bytes waiting for a full block
    uint32_t state[5];              // the chaining words
    uint64_t byteCount;             // bytes hashed so far
    uint32_t fill;                  // bytes used in `block`
};

// Sets the chaining words to their initial values and empties the block buffer.
void Sha1Ctx_init(Sha1Ctx* ctx);
// Adds `length` bytes; every block that fills up is compressed at once.
void Sha1Ctx_update(Sha1Ctx* ctx, const void* bytes, size_t length);
// Compresses the full 64-byte block buffer into the chaining words.
void Sha1Ctx_transform(Sha1Ctx* ctx);
// Pads, writes the 20 digest bytes and resets the context to the initial values.
void Sha1Ctx_final(Sha1Ctx* ctx, uint8_t digest[kSha1DigestSize]);

// The digest of `length` bytes with a fresh context.
void Sha1_digest(const void* bytes, size_t length, uint8_t digest[kSha1DigestSize]);

// Writes the digest as 40 lowercase hexadecimal characters (high nibble first) and a NUL into `out`,
// which holds at least 41 bytes. Returns `out`, or null (writing nothing) when either buffer is
// missing.
char* Sha1Digest_toStr(const uint8_t* digest, char* out);
