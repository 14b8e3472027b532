/*
 * Checks the project's SHA-1 against known digests and against OpenSSL's EVP SHA-1. It covers the
 * one-shot Sha1_digest, the Sha1Ctx init, update and final context, and Sha1Digest_toStr. Both hex
 * helpers format through the same Sha1Digest_toStr, so the OpenSSL comparisons are really of
 * digest bytes. Fixed-seed random inputs make every run check the same bytes.
 */
#include "core/net/sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string hexDigest(const void* bytes, size_t length)
{
    uint8_t digest[kSha1DigestSize];
    Sha1_digest(bytes, length, digest);
    char text[kSha1HexSize];
    return Sha1Digest_toStr(digest, text);
}

std::string opensslHex(const void* bytes, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes, length, digest, &size, EVP_sha1(), nullptr);
    char text[kSha1HexSize];
    return Sha1Digest_toStr(digest, text);
}

std::vector<uint8_t> randomBytes(std::mt19937& random, size_t length)
{
    std::vector<uint8_t> bytes(length);
    // Each byte is the low 8 bits of one generator output.
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

} // namespace

TEST(Sha1, StandardTestVectors)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // The empty input is padding alone, and the million-byte input crosses many blocks.
    for (const auto& c : cases)
        EXPECT_EQ(hexDigest(c.input.data(), c.input.size()), c.digest) << "input length " << c.input.size();
}

TEST(Sha1, MatchesOpenSslForEveryLengthUpTo200)
{
    std::mt19937 random(10304);
    // Lengths 0 to 200 put the message end at every offset of a 64-byte block. These include 55
    // and 56, the last length that fits padding and length into one block and the first that needs
    // another.
    for (size_t length = 0; length <= 200; ++length) {
        auto bytes = randomBytes(random, length);
        EXPECT_EQ(hexDigest(bytes.data(), bytes.size()), opensslHex(bytes.data(), bytes.size()))
            << "length " << length;
    }
}

TEST(Sha1, PiecewiseUpdatesGiveTheOneShotDigest)
{
    std::mt19937 random(7);
    auto bytes = randomBytes(random, 1000);
    std::string expected = opensslHex(bytes.data(), bytes.size());

    // Pieces of 0 to 130 bytes cross the block boundary at every offset.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 130u}) {
        Sha1Ctx ctx;
        Sha1Ctx_init(&ctx);
        // The last piece is shorter when 1000 is not a multiple of the piece size; for example,
        // pieces of 130 leave 90.
        for (size_t at = 0; at < bytes.size(); at += piece)
            Sha1Ctx_update(&ctx, bytes.data() + at, std::min(piece, bytes.size() - at));
        // An empty update with a null pointer must change nothing, byteCount included.
        Sha1Ctx_update(&ctx, nullptr, 0);
        EXPECT_EQ(ctx.byteCount, bytes.size());
        uint8_t digest[kSha1DigestSize];
        Sha1Ctx_final(&ctx, digest);
        char text[kSha1HexSize];
        EXPECT_EQ(std::string(Sha1Digest_toStr(digest, text)), expected) << "pieces of " << piece;
    }
}

TEST(Sha1, FinalResetsTheContextForTheNextMessage)
{
    Sha1Ctx ctx;
    Sha1Ctx_init(&ctx);
    Sha1Ctx_update(&ctx, "something else entirely", 23);
    uint8_t digest[kSha1DigestSize];
    Sha1Ctx_final(&ctx, digest);

    // Final leaves the context as init does, so the second message needs no new init.
    EXPECT_EQ(ctx.byteCount, 0u);
    EXPECT_EQ(ctx.fill, 0u);
    Sha1Ctx_update(&ctx, "abc", 3);
    Sha1Ctx_final(&ctx, digest);
    char text[kSha1HexSize];
    EXPECT_STREQ(Sha1Digest_toStr(digest, text), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, DigestTextNeedsBothBuffers)
{
    uint8_t digest[kSha1DigestSize] = {0x00, 0x0f, 0xf0, 0xff};
    char text[kSha1HexSize];
    std::fill(std::begin(text), std::end(text), 'x');
    EXPECT_EQ(Sha1Digest_toStr(nullptr, text), nullptr);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(Sha1Digest_toStr(digest, nullptr), nullptr);
    // The four set bytes give 000ff0ff and the zero-initialised rest give zeros: two lowercase
    // characters per byte.
    EXPECT_STREQ(Sha1Digest_toStr(digest, text), "000ff0ff00000000000000000000000000000000");
}
