#include "platform/sdk/AlipayClient.h"

#include "platform/foundation/RunLoop.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

namespace {

class AlipayClientTest : public ::testing::Test {
protected:
    void SetUp() override { client.reset(); }
    void TearDown() override { client.reset(); }

    AlipayClient& client = AlipayClient::shared();
    const Value paid = Value::dictionary({{"resultStatus", "9000"}, {"result", "a=1&out_trade_no=123_x"}});
};

TEST_F(AlipayClientTest, SafepayReturnsHandTheSetResultToTheCallbackOnTheMainQueue)
{
    client.setPaymentResult(paid);
    client.setAuthResult(Value::dictionary({{"resultStatus", "6001"}}));
    std::vector<std::pair<std::string, Value>> answers;
    client.handlePaymentReturn("corvel://safepay/?x=1", [&](const Value& result) {
        EXPECT_TRUE(isMainThread());
        answers.emplace_back("payment", result);
    });
    client.handleAuthReturn("corvel://safepay/?x=1", [&](const Value& result) { answers.emplace_back("auth", result); });
    EXPECT_TRUE(answers.empty()) << "callbacks run on the main queue, not inside the call";

    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0], (std::pair<std::string, Value>("payment", paid)));
    EXPECT_EQ(answers[1].first, "auth");
    EXPECT_EQ(answers[1].second["resultStatus"], Value("6001"));

    std::vector<RecordedCall> expected = {
        {"handlePaymentReturn", {"corvel://safepay/?x=1"}},
        {"handleAuthReturn", {"corvel://safepay/?x=1"}},
    };
    EXPECT_EQ(client.calls(), expected);
}

TEST_F(AlipayClientTest, NoCallbackForOtherUrlsOrWithoutAResult)
{
    int callbacks = 0;
    auto count = [&](const Value&) { ++callbacks; };
    client.handlePaymentReturn("corvel://safepay/", count);  // no result set yet
    client.setPaymentResult(paid);
    client.handlePaymentReturn("corvel://pay/?ret=0", count);
    client.handlePaymentReturn("not a url", count);
    client.handlePaymentReturn("", count);
    client.handleAuthReturn("corvel://safepay/", count);  // only the payment result is set
    client.handlePaymentReturn("corvel://safepay/", nullptr);
    RunLoop::main().runUntilIdle();

    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(client.calls().size(), 6u);
}

TEST_F(AlipayClientTest, ResetDropsCallbacksNotYetRun)
{
    client.setPaymentResult(paid);
    bool called = false;
    client.handlePaymentReturn("corvel://safepay/", [&](const Value&) { called = true; });
    client.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called);
}

}  // namespace
