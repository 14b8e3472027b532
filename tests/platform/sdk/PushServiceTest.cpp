/*
 * Tests the shared PushService: a registration is answered with a token or an error, and remote
 * notifications reach the handlers, always later on the main run loop. SetUp resets the singleton
 * and installs three handlers that collect tokens, errors and payloads into the fixture; the token
 * handler also notes whether it ever ran off the main thread. The tests set the token or error
 * that the next registrations give, check that reset drops pending answers together with the
 * handlers, and check that a handler may register again from inside its own call.
 */
#include "platform/sdk/PushService.h"

#include "platform/foundation/RunLoop.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

namespace {

class PushServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so handlers and answers from an earlier test cannot reach this one.
        service.reset();
        service.setHandlers({
            [this](const Data& token) {
                // Turns false for good once any token arrives off the main thread.
                onMainThread = onMainThread && isMainThread();
                tokens.push_back(token);
            },
            [this](const PushRegistrationError& error) { errors.push_back(error); },
            [this](const Value& payload) { payloads.push_back(payload); },
        });
    }
    void TearDown() override { service.reset(); }

    // Counts both outcomes; in these tests each registration gets one answer of either kind.
    size_t answers() const { return tokens.size() + errors.size(); }

    PushService& service = PushService::shared();
    std::vector<Data> tokens;
    std::vector<PushRegistrationError> errors;
    std::vector<Value> payloads;
    bool onMainThread = true;
};

TEST_F(PushServiceTest, RegistrationsAnswerTheChosenTokenOrErrorOnTheMainQueue)
{
    service.registerForRemoteNotifications();
    EXPECT_EQ(answers(), 0u) << "the answer comes later, on the main queue";
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return answers() == 1; }));
    ASSERT_EQ(tokens.size(), 1u);
    // With no token or error set, the service gives its default 32-byte token.
    EXPECT_EQ(tokens[0], PushService::defaultToken());
    EXPECT_EQ(tokens[0].bytes.size(), 32u);
    EXPECT_TRUE(onMainThread);

    // Once set, the error answers each registration until a token is set: here two errors, then
    // the new token.
    service.setRegistrationError({3010, "remote notifications are not supported"});
    service.registerForRemoteNotifications();
    service.registerForRemoteNotifications();
    const Data other{{1, 2, 3, 4}};
    service.setRegistrationToken(other);
    service.registerForRemoteNotifications();
    // 4 = the first token + two errors + the second token.
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return answers() == 4; }));

    EXPECT_EQ(errors, (std::vector<PushRegistrationError>{{3010, "remote notifications are not supported"},
                                                          {3010, "remote notifications are not supported"}}));
    EXPECT_EQ(tokens.back(), other);
    // Every registration is recorded, whatever its answer.
    EXPECT_EQ(service.calls().size(), 4u);
    EXPECT_EQ(service.calls()[0].name, "registerForRemoteNotifications");
}

TEST_F(PushServiceTest, PushesAreDeliveredOnTheMainQueue)
{
    Value payload = Value::dictionary({{"aps", Value::dictionary({{"alert", "新文章"}})}, {"url", "http://x/a"}});
    service.deliverRemoteNotification(payload);
    // Delivery is queued, not done inside the call.
    EXPECT_TRUE(payloads.empty());
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return payloads.size() == 1; }));
    EXPECT_EQ(payloads[0], payload);
}

TEST_F(PushServiceTest, AnswersWithoutHandlersOrAfterResetAreDropped)
{
    service.registerForRemoteNotifications();
    service.deliverRemoteNotification(Value::dictionary({{"url", "x"}}));
    service.reset();  // also removes the handlers
    service.registerForRemoteNotifications();
    // The answers queued before reset and the registration after it all find no handlers.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers(), 0u);
    EXPECT_TRUE(payloads.empty());
}

TEST_F(PushServiceTest, AHandlerMayRegisterAgainWhileItRuns)
{
    // Only the token handler is set; the two nulls show that missing handlers are allowed.
    service.setHandlers({[this](const Data& token) {
                             tokens.push_back(token);
                             // Registering again only on the first token stops the chain at two.
                             if (tokens.size() == 1)
                                 service.registerForRemoteNotifications();
                         },
                         nullptr, nullptr});
    service.registerForRemoteNotifications();
    // Passing shows that a registration made inside a running handler is accepted and answered
    // too.
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return tokens.size() == 2; }));
}

}  // namespace
