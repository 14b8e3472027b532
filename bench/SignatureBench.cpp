// The request signature and its SHA-1, against OpenSSL's SHA-1 on the same buffers in the same run.

#include "core/net/RequestSign.h"
#include "core/net/sha1.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A typical P: the common parameters of a logged-in user with a push token, plus three caller keys.
const char* kTypicalParameters =
    "app_ticket=5b2f8c1d9e0a4f3b8c7d6e5f4a3b2c1d&channel=appstore&cv_timestamp=1465201234560"
    "&dest_id=1032&device_token=3f9a6c2e8b1d4f7a0c5e9b2d6f8a1c4e7b0d3f6a9c2e5b8d1f4a7c0e3b6d9f2a"
    "&idfa=6D92078A8246446DB0D17D1BC7E5F4A1&keyword=京都&page=2&platform=ios&sys_version=9.3"
    "&version_num=10304";

std::vector<uint8_t> buffer(size_t size)
{
    std::mt19937 random{unsigned(size)};
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

void BM_RequestSign(benchmark::State& state)
{
    char out[kRequestSignSize];
    for (auto _ : state) {
        RequestSign_build(kTypicalParameters, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RequestSign);

void BM_Sha1Digest(benchmark::State& state)
{
    auto bytes = buffer(size_t(state.range(0)));
    uint8_t digest[kSha1DigestSize];
    for (auto _ : state) {
        Sha1_digest(bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1Digest)->Arg(64)->Arg(320)->Arg(16384);

// OpenSSL through a fetched digest and a reused context: its one-shot cost without look-ups.
void BM_OpenSslSha1(benchmark::State& state)
{
    auto bytes = buffer(size_t(state.range(0)));
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, bytes.data(), bytes.size());
        EVP_DigestFinal_ex(ctx, digest, &size);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslSha1)->Arg(64)->Arg(320)->Arg(16384);

} // namespace
