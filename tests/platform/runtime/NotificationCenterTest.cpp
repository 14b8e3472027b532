/*
 * Tests the contract of NotificationCenter through its observable effects. Registrations are
 * delivered in the order they were added, to those whose name matches exactly and whose sender
 * filter, if any, matches. Removal works by observer or by observer and name, and also during a
 * post. Observers destroyed elsewhere are skipped, so the centre holds them without keeping them
 * alive. Handlers may post, observe and remove while a post is in progress. Each fixture test gets
 * its own centre, and the recorder's trace strings show who was called and in what order.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The address of this heap object, owned by a shared_ptr, is the observer's identity; its lifetime
// decides whether the centre still delivers to it.
struct Observer {
    std::string name;
};

std::shared_ptr<Observer> makeObserver(const std::string& name)
{
    return std::make_shared<Observer>(Observer{name});
}

// A centre of its own for each test, and a trace of who was called.
class NotificationCenterTest : public ::testing::Test {
protected:
    // The handler captures this, so it must not outlive the fixture. The trailing space lets the
    // expected traces be plain concatenations in call order.
    NotificationCenter::Handler recorder(const std::string& who)
    {
        return [this, who](const Notification&) { trace += who + " "; };
    }

    NotificationCenter center;
    std::string trace;
};

TEST_F(NotificationCenterTest, DeliversInObservationOrderToMatchingNameAndSender)
{
    // senderA and senderB are distinct objects, so their addresses differ even though both values
    // are 0; only the addresses act as senders.
    const int senderA = 0;
    const int senderB = 0;
    auto first = makeObserver("first");
    auto second = makeObserver("second");
    auto onlyA = makeObserver("onlyA");
    center.addObserver(first, "Loaded", recorder("first"));
    // The filtered registration sits between first and second, so the trace shows that
    // registration order, not filtering, decides who is called first.
    center.addObserver(onlyA, "Loaded", recorder("onlyA"), &senderA);
    center.addObserver(second, "Loaded", recorder("second"));
    center.addObserver(second, "Failed", recorder("second-failed"));

    // nullptr reaches only unfiltered registrations. "loaded" reaching nobody shows that name
    // matching is case-sensitive. "Failed" from senderA reaches second-failed because that
    // registration has no sender filter.
    const struct {
        const char* name;
        const void* sender;
        const char* expected;
    } cases[] = {
        {"Loaded", &senderA, "first onlyA second "},
        {"Loaded", &senderB, "first second "},
        {"Loaded", nullptr, "first second "},
        {"Failed", &senderA, "second-failed "},
        {"Nobody", nullptr, ""},
        {"loaded", nullptr, ""},
    };
    for (const auto& c : cases) {
        trace.clear();
        center.post(c.name, c.sender);
        EXPECT_EQ(trace, c.expected) << c.name;
    }
}

TEST_F(NotificationCenterTest, HandlersReceiveNameSenderAndUserInfo)
{
    const int sender = 0;
    auto observer = makeObserver("o");
    Notification received;
    // The whole Notification is copied so that each of its fields can be checked after post
    // returns.
    center.addObserver(observer, "HomePageModelFailure", [&](const Notification& n) { received = n; });
    center.post("HomePageModelFailure", &sender, Value::Dictionary{{"errdesc", "网络异常，请稍后再试"}});
    EXPECT_EQ(received.name, "HomePageModelFailure");
    EXPECT_EQ(received.object, &sender);
    EXPECT_EQ(received.userInfo, Value(Value::Dictionary{{"errdesc", "网络异常，请稍后再试"}}));
}

// Notifications whose object is a text, a list or a model: observers read it, and a model is also
// the sender that an observer may filter on.
TEST_F(NotificationCenterTest, PostObjectCarriesTheObjectAndItsSender)
{
    // Deriving from AppObject lets a Value hold the model as an object.
    struct Model : AppObject {};
    auto model = std::make_shared<Model>();
    auto other = std::make_shared<Model>();
    auto observer = makeObserver("o");
    std::vector<Notification> all;
    std::vector<Notification> fromModel;
    center.addObserver(observer, "getProductCondsCb", [&](const Notification& n) { all.push_back(n); });
    center.addObserver(observer, "getProductCondsCb", [&](const Notification& n) { fromModel.push_back(n); },
                       model.get());

    // For a model value, object becomes model.get(), so the filtered observer hears the first
    // post. It does not hear other's, because that is a different object, nor the text's, whose
    // object is nullptr.
    center.postObject("getProductCondsCb", Value(model));
    center.postObject("getProductCondsCb", Value(other));
    center.postObject("getProductCondsCb", Value("获取目的地列表出现错误了~"));

    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].objectValue.asObject(), model);
    EXPECT_EQ(all[0].object, model.get());
    EXPECT_EQ(all[2].objectValue, Value("获取目的地列表出现错误了~"));
    EXPECT_EQ(all[2].object, nullptr);
    EXPECT_TRUE(all[2].userInfo.isNil());
    ASSERT_EQ(fromModel.size(), 1u);
    EXPECT_EQ(fromModel[0].objectValue.asObject(), model);
}

TEST_F(NotificationCenterTest, RemovedObserversAreNotCalled)
{
    auto a = makeObserver("a");
    auto b = makeObserver("b");
    center.addObserver(a, "One", recorder("a1"));
    center.addObserver(a, "Two", recorder("a2"));
    center.addObserver(b, "One", recorder("b1"));
    center.addObserver(b, "Two", recorder("b2"));

    // Without a name, every registration of a is dropped; with "One", only b's "One" registration
    // goes, leaving b2 as the only call.
    center.removeObserver(a.get());
    center.removeObserver(b.get(), "One");
    center.post("One");
    center.post("Two");
    EXPECT_EQ(trace, "b2 ");
}

TEST_F(NotificationCenterTest, ObserversRemovedDuringAPostAreNotCalledAfterwards)
{
    auto self = makeObserver("self");
    auto remover = makeObserver("remover");
    auto victim = makeObserver("victim");
    // First post: self runs and removes itself, then remover removes victim before victim's turn,
    // so victim is never called. Second post: only remover is left.
    center.addObserver(self, "Tick", [&](const Notification&) {
        trace += "self ";
        center.removeObserver(self.get());
    });
    center.addObserver(remover, "Tick", [&](const Notification&) {
        trace += "remover ";
        center.removeObserver(victim.get(), "Tick");
    });
    center.addObserver(victim, "Tick", recorder("victim"));

    center.post("Tick");
    center.post("Tick");
    EXPECT_EQ(trace, "self remover remover ");
}

TEST_F(NotificationCenterTest, DestroyedObserversAreNotCalled)
{
    auto killer = makeObserver("killer");
    auto victim = makeObserver("victim");
    auto gone = makeObserver("gone");
    center.addObserver(gone, "Tick", recorder("gone"));
    // The centre holds no owning reference, so victim's reset destroys it before its turn in the
    // same post. gone is destroyed before any post and so is never called.
    center.addObserver(killer, "Tick", [&](const Notification&) {
        trace += "killer ";
        victim.reset();  // the last reference: destroyed in the middle of the post
    });
    center.addObserver(victim, "Tick", recorder("victim"));
    gone.reset();

    center.post("Tick");
    center.post("Tick");
    EXPECT_EQ(trace, "killer killer ");
}

TEST_F(NotificationCenterTest, HandlersMayPostObserveAndRemoveReentrantly)
{
    auto outer = makeObserver("outer");
    auto inner = makeObserver("inner");
    auto late = makeObserver("late");
    // The nested post of Inner is delivered completely inside outer's handler. late, added during
    // the Outer post, is first called on the next Outer post.
    center.addObserver(outer, "Outer", [&](const Notification&) {
        trace += "outer< ";
        center.post("Inner");
        center.addObserver(late, "Outer", recorder("late"));  // from the next post on
        trace += ">outer ";
    });
    center.addObserver(inner, "Inner", recorder("inner"));
    center.addObserver(inner, "Outer", recorder("inner-outer"));

    center.post("Outer");
    EXPECT_EQ(trace, "outer< inner >outer inner-outer ");
    trace.clear();
    center.removeObserver(outer.get());
    center.post("Outer");
    EXPECT_EQ(trace, "inner-outer late ");
}

TEST_F(NotificationCenterTest, NullObserversAndEmptyHandlersAreIgnored)
{
    // A null observer and an empty handler are each accepted silently and produce no call.
    center.addObserver(nullptr, "Tick", recorder("null"));
    auto observer = makeObserver("o");
    center.addObserver(observer, "Tick", nullptr);
    center.post("Tick");
    EXPECT_EQ(trace, "");
}

TEST(NotificationCenter, DefaultCenterIsOneInstance)
{
    // The shared centre outlives this test, so the observer is removed again; the second post
    // proves the removal by leaving calls at 1.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    auto observer = makeObserver("o");
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(observer, "DefaultCenterTest", [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("DefaultCenterTest");
    NotificationCenter::defaultCenter().removeObserver(observer.get());
    NotificationCenter::defaultCenter().post("DefaultCenterTest");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterThread, ObservingRemovingAndPostingFromManyThreads)
{
    // Each thread posts only its own name and checks that its handlers run on the posting thread.
    // Each round's first post delivers once. An odd round's observer is never removed, yet it dies
    // at the end of its round, so it still hears only its own second post. Expected: 300 plus 150
    // deliveries per thread.
    NotificationCenter center;
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::vector<int> delivered(kThreads, 0);  // each slot touched by its own thread only
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = "Thread" + std::to_string(t);
            const auto me = std::this_thread::get_id();
            for (int round = 0; round < kRounds; ++round) {
                auto observer = makeObserver(name);
                center.addObserver(observer, name, [&, t, me](const Notification&) {
                    wrongThread += std::this_thread::get_id() != me;
                    ++delivered[t];
                });
                center.post(name);
                if (round % 2 == 0)
                    center.removeObserver(observer.get());
                center.post(name);  // only the odd rounds' observer still hears this
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongThread, 0);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(delivered[t], kRounds + kRounds / 2) << t;
}

}  // namespace
