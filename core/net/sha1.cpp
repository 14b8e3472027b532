/*
 * Implements SHA-1's block compression and the streaming context around it. Sha1Ctx_update buffers
 * partial input in the context's block and compresses each full 64-byte block. Sha1Ctx_final adds
 * the padding and the 64-bit bit length and runs the last one or two compressions. The five
 * chaining words are the only state carried from block to block, and byteCount feeds the length
 * field.
 */
#include "core/net/sha1.h"

#include <cstring>

namespace {

constexpr uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// n must be in 1..31, because n = 0 would shift right by 32 bits, which is undefined; the callers
// use 1, 5 and 30.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t loadBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBigEndian(uint8_t* p, uint32_t x)
{
    p[0] = uint8_t(x >> 24);
    p[1] = uint8_t(x >> 16);
    p[2] = uint8_t(x >> 8);
    p[3] = uint8_t(x);
}

// The message schedule is kept as a ring of 16 words: word t (t >= 16) replaces word t - 16.
inline uint32_t expand(uint32_t* w, int t)
{
    // With t as the word being made, the ring slots hold words t-3, t-8, t-14 and t-16. For t = 16
    // that is w[13] ^ w[8] ^ w[2] ^ w[0], and the result overwrites w[0].
    uint32_t x = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = x;
    return x;
}

// One round with the variables passed in rotated order, so that five calls in a row bring the names
// back to where they started and no values have to be moved between rounds.
inline void roundChoose(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w)
{
    // d ^ (b & (c ^ d)) takes c's bit where b has a 1 and d's bit elsewhere, the function of
    // rounds 0-19.
    e += rotl(a, 5) + (d ^ (b & (c ^ d))) + 0x5A827999u + w;
    b = rotl(b, 30);
}

inline void roundParity(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w, uint32_t k)
{
    e += rotl(a, 5) + (b ^ c ^ d) + k + w;
    b = rotl(b, 30);
}

inline void roundMajority(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w)
{
    // b & c and d & (b ^ c) never share a set bit, so their sum equals their OR: the bitwise
    // majority of b, c and d.
    e += rotl(a, 5) + ((b & c) + (d & (b ^ c))) + 0x8F1BBCDCu + w;
    b = rotl(b, 30);
}

// Twenty parity rounds from round `first`, used twice with different constants. The loops are unrolled
// so that the schedule indices become constants and the words can stay in registers.
[[gnu::always_inline]] inline void parityRounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t* w, int first,
                         uint32_t k)
{
#pragma GCC unroll 4
    for (int t = first; t < first + 20; t += 5) {
        roundParity(a, b, c, d, e, expand(w, t), k);
        roundParity(e, a, b, c, d, expand(w, t + 1), k);
        roundParity(d, e, a, b, c, expand(w, t + 2), k);
        roundParity(c, d, e, a, b, expand(w, t + 3), k);
        roundParity(b, c, d, e, a, expand(w, t + 4), k);
    }
}

void compress(uint32_t state[5], const uint8_t* block)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBigEndian(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    // Rounds 0-15 use the block words as loaded; from round 16 on, expand makes each word in the
    // ring.
    roundChoose(a, b, c, d, e, w[0]);
    roundChoose(e, a, b, c, d, w[1]);
    roundChoose(d, e, a, b, c, w[2]);
    roundChoose(c, d, e, a, b, w[3]);
    roundChoose(b, c, d, e, a, w[4]);
    roundChoose(a, b, c, d, e, w[5]);
    roundChoose(e, a, b, c, d, w[6]);
    roundChoose(d, e, a, b, c, w[7]);
    roundChoose(c, d, e, a, b, w[8]);
    roundChoose(b, c, d, e, a, w[9]);
    roundChoose(a, b, c, d, e, w[10]);
    roundChoose(e, a, b, c, d, w[11]);
    roundChoose(d, e, a, b, c, w[12]);
    roundChoose(c, d, e, a, b, w[13]);
    roundChoose(b, c, d, e, a, w[14]);
    roundChoose(a, b, c, d, e, w[15]);
    roundChoose(e, a, b, c, d, expand(w, 16));
    roundChoose(d, e, a, b, c, expand(w, 17));
    roundChoose(c, d, e, a, b, expand(w, 18));
    roundChoose(b, c, d, e, a, expand(w, 19));

    parityRounds(a, b, c, d, e, w, 20, 0x6ED9EBA1u);
#pragma GCC unroll 4
    for (int t = 40; t < 60; t += 5) {
        roundMajority(a, b, c, d, e, expand(w, t));
        roundMajority(e, a, b, c, d, expand(w, t + 1));
        roundMajority(d, e, a, b, c, expand(w, t + 2));
        roundMajority(c, d, e, a, b, expand(w, t + 3));
        roundMajority(b, c, d, e, a, expand(w, t + 4));
    }
    parityRounds(a, b, c, d, e, w, 60, 0xCA62C1D6u);

    // The block's result is added into the chaining words, not stored, so each block's output
    // depends on every block before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

void Sha1Ctx_init(Sha1Ctx* ctx)
{
    std::memcpy(ctx->state, kInitialState, sizeof kInitialState);
    ctx->byteCount = 0;
    ctx->fill = 0;
}

void Sha1Ctx_transform(Sha1Ctx* ctx)
{
    compress(ctx->state, ctx->block);
}

void Sha1Ctx_update(Sha1Ctx* ctx, const void* bytes, size_t length)
{
    if (length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    ctx->byteCount += length;

    if (ctx->fill > 0) {
        // Tops up a partly filled block first. With fill 60 and 10 new bytes, 4 complete the
        // block, which is compressed, and the other 6 are buffered below.
        size_t take = kSha1BlockSize - ctx->fill;
        if (take > length)
            take = length;
        std::memcpy(ctx->block + ctx->fill, input, take);
        ctx->fill += uint32_t(take);
        input += take;
        length -= take;
        if (ctx->fill < kSha1BlockSize)
            return;
        Sha1Ctx_transform(ctx);
        ctx->fill = 0;
    }
    // Whole blocks are compressed straight from the input, without a copy.
    for (; length >= kSha1BlockSize; input += kSha1BlockSize, length -= kSha1BlockSize)
        compress(ctx->state, input);
    // fill stays below 64 on return, which Sha1Ctx_final relies on when it writes the 0x80 byte.
    if (length > 0) {
        std::memcpy(ctx->block, input, length);
        ctx->fill = uint32_t(length);
    }
}

void Sha1Ctx_final(Sha1Ctx* ctx, uint8_t digest[kSha1DigestSize])
{
    uint64_t bitLength = ctx->byteCount * 8;

    ctx->block[ctx->fill++] = 0x80;
    // The 8-byte length must fit after the 0x80 byte. With fill 55 it becomes 56 and fits. With
    // fill 56 it becomes 57, so this block is zero-padded and compressed, and the length goes into
    // a fresh block of padding.
    if (ctx->fill > kSha1BlockSize - 8) {
        std::memset(ctx->block + ctx->fill, 0, kSha1BlockSize - ctx->fill);
        Sha1Ctx_transform(ctx);
        ctx->fill = 0;
    }
    std::memset(ctx->block + ctx->fill, 0, kSha1BlockSize - 8 - ctx->fill);
    storeBigEndian(ctx->block + 56, uint32_t(bitLength >> 32));
    storeBigEndian(ctx->block + 60, uint32_t(bitLength));
    Sha1Ctx_transform(ctx);

    for (int i = 0; i < 5; ++i)
        storeBigEndian(digest + 4 * i, ctx->state[i]);
    Sha1Ctx_init(ctx);
}

void Sha1_digest(const void* bytes, size_t length, uint8_t digest[kSha1DigestSize])
{
    Sha1Ctx ctx;
    Sha1Ctx_init(&ctx);
    Sha1Ctx_update(&ctx, bytes, length);
    Sha1Ctx_final(&ctx, digest);
}

char* Sha1Digest_toStr(const uint8_t* digest, char* out)
{
    if (digest == nullptr || out == nullptr)
        return nullptr;
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < kSha1DigestSize; ++i) {
        // High nibble first: a byte 0xA7 becomes 'a' then '7'.
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    out[2 * kSha1DigestSize] = '\0';
    return out;
}
