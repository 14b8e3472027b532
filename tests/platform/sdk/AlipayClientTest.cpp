/*
 * Tests the shared AlipayClient's handling of wallet return URLs and of started payments. A parsed
 * result always reaches the caller's callback later, on the main run loop, and never inside the
 * call. Every test uses the one shared instance, so the fixture resets it before and after each
 * test to clear recorded calls and pending callbacks. The tests check the parsed result
 * dictionary, the recorded calls, which URLs give no result, and that reset drops callbacks that
 * have not run yet.
 */
#include "platform/sdk/AlipayClient.h"

#include "platform/foundation/RunLoop.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

namespace {

class AlipayClientTest : public ::testing::Test {
protected:
    // Reset before as well as after, because the client is process-wide and an earlier test may
    // have left calls or queued callbacks.
    void SetUp() override { client.reset(); }
    void TearDown() override { client.reset(); }

    // A reference, so every test acts on the shared instance and not on a copy.
    AlipayClient& client = AlipayClient::shared();
    // The wallet percent-encodes the result text, whose own items are joined with "&".
    const std::string paidUrl = "corvelpay://safepay/?resultStatus=9000&result=a%3D1%26out_trade_no%3D123_x&memo=";
    // The result expected from paidUrl: each query item becomes a key, result is percent-decoded
    // once so its own '=' and '&' come back, and the empty memo stays an empty string.
    const Value paid = Value::dictionary({{"resultStatus", "9000"}, {"result", "a=1&out_trade_no=123_x"}, {"memo", ""}});
};

TEST_F(AlipayClientTest, SafepayReturnsHandTheirResultToTheCallbackOnTheMainQueue)
{
    std::vector<std::pair<std::string, Value>> answers;
    client.handlePaymentReturn(paidUrl, [&](const Value& result) {
        EXPECT_TRUE(isMainThread());
        answers.emplace_back("payment", result);
    });
    // An upper-case scheme and host, with no slash before '?', still count as a safepay return;
    // the single item becomes a one-key dictionary.
    client.handleAuthReturn("CORVELPAY://SafePay?resultStatus=6001", [&](const Value& result) {
        answers.emplace_back("auth", result);
    });
    EXPECT_TRUE(answers.empty()) << "callbacks run on the main queue, not inside the call";

    // spinUntil returns false if the answers never arrive, so the ASSERT stops the test before
    // indexing missing entries; the answers arrive in the order of the calls.
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0], (std::pair<std::string, Value>("payment", paid)));
    EXPECT_EQ(answers[1], (std::pair<std::string, Value>("auth", Value::dictionary({{"resultStatus", "6001"}}))));

    // Calls are recorded with the raw URL exactly as passed.
    std::vector<RecordedCall> expected = {
        {"handlePaymentReturn", {paidUrl}},
        {"handleAuthReturn", {"CORVELPAY://SafePay?resultStatus=6001"}},
    };
    EXPECT_EQ(client.calls(), expected);
}

TEST_F(AlipayClientTest, NoCallbackForOtherUrlsOrWithoutAResult)
{
    int callbacks = 0;
    auto count = [&](const Value&) { ++callbacks; };
    // Each URL lacks something: no query, a result without resultStatus, a host other than
    // safepay, not a URL at all, or empty.
    const std::string urls[] = {
        "corvelpay://safepay/",
        "corvelpay://safepay/?result=out_trade_no%3D1",
        "corvelpay://pay/?resultStatus=9000",
        "not a url",
        "",
    };
    for (const std::string& url : urls) {
        client.handlePaymentReturn(url, count);
        client.handleAuthReturn(url, count);
        EXPECT_TRUE(AlipayClient::resultFromUrl(url).isNil()) << url;
    }
    // A null callback with a valid URL must neither crash nor count, yet the call is still
    // recorded.
    client.handlePaymentReturn(paidUrl, nullptr);
    RunLoop::main().runUntilIdle();

    EXPECT_EQ(callbacks, 0);
    // 11 = 5 URLs × 2 handlers + the null-callback call, so every call is recorded even when
    // nothing is answered.
    EXPECT_EQ(client.calls().size(), 11u);
}

TEST_F(AlipayClientTest, AStartedPaymentHearsItsResultOnceAndResetDropsWhatIsNotRun)
{
    std::vector<Value> heard;
    client.startPayment("partner=1&sign=x", "corvelpay", [&](const Value& result) { heard.push_back(result); });
    EXPECT_EQ(client.calls(), (std::vector<RecordedCall>{{"startPayment", {"partner=1&sign=x", "corvelpay"}}}));
    client.finishPayment(paid);
    // The second finishPayment finds no pending callback, so heard keeps a single entry.
    client.finishPayment(paid);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, std::vector<Value>{paid});

    bool called = false;
    client.handlePaymentReturn(paidUrl, [&](const Value&) { called = true; });
    // reset runs before the run loop reaches the queued callback, so that callback is dropped.
    client.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called);
}

}  // namespace
