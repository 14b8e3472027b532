// Which answers count for a request the transport sent: only the addressee's, under the request's id.

#include "platform/im/XmppRequests.h"

#include <gtest/gtest.h>
#include <strophe.h>

#include <set>

namespace {

using Clock = XmppRequests::Clock;

class XmppRequestsTest : public ::testing::Test {
protected:
    // The account set here is the one the empty-target cases stand for, so the bare
    // "traveller@localhost" counts as an addressee for them while a full address with a resource
    // does not.
    XmppRequestsTest() { requests.setAccount("traveller@localhost"); }
    ~XmppRequestsTest() override { xmpp_ctx_free(ctx); }

    // Offers `xml` to the table; true when it reached the handler of the request it names.
    bool answer(const std::string& xml)
    {
        // A parse failure yields null and fails the expectation, but answer still returns false so
        // the loop goes on to the next case.
        xmpp_stanza_t* iq = xmpp_stanza_new_from_string(ctx, xml.c_str());
        EXPECT_NE(iq, nullptr) << xml;
        bool taken = iq && requests.take(iq);
        // The test drops its own stanza reference whether or not take accepted it.
        if (iq)
            xmpp_stanza_release(iq);
        return taken;
    }
    void expect(const std::string& id, const std::string& to, Clock::time_point deadline = Clock::time_point::max())
    {
        // The handler captures the id by value, so handled lists, in order, the ids whose handler
        // actually ran.
        requests.expect(id, to, deadline, [this, id](xmpp_stanza_t*) { handled.push_back(id); });
    }

    xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
    XmppRequests requests;
    std::vector<std::string> handled;
};

}  // namespace

TEST_F(XmppRequestsTest, OnlyTheEntityAskedAnswers)
{
    struct Case {
        const char* to;    // where the request went ("" : the account itself)
        const char* from;  // the answer's sender (nullptr: no address)
        bool counts;
    };
    // Matching is on the whole address and ignores case: "UPLOAD.localhost" counts for
    // "upload.localhost", but "upload.localhost.evil" and the bare domain do not.
    const Case cases[] = {
        {"upload.localhost", "upload.localhost", true},
        {"upload.localhost", "UPLOAD.localhost", true},
        {"upload.localhost", "stranger@localhost/desk", false},
        {"upload.localhost", "upload.localhost.evil", false},
        {"upload.localhost", nullptr, false},
        {"upload.localhost", "localhost", false},
        {"", nullptr, true},
        {"", "traveller@localhost", true},
        {"", "Traveller@Localhost", true},
        {"", "traveller@localhost/other", false},  // another device of the account's is not its server
        {"", "stranger@localhost/desk", false},
        {"", "localhost", false},
        {"traveller@localhost", nullptr, true},
        {"lobby@conference.localhost", "lobby@conference.localhost", true},
        {"lobby@conference.localhost", "lobby@conference.localhost/corvel_customerservice", false},
    };
    size_t fromOthers = 0;
    for (const Case& c : cases) {
        std::string id = XmppRequests::newId();
        expect(id, c.to);
        // With no sender the stanza has no from attribute at all, e.g. "<iq type='result'
        // id='…'/>".
        std::string from = c.from ? std::string(" from='") + c.from + "'" : "";
        bool taken = answer("<iq type='result' id='" + id + "'" + from + "/>");
        EXPECT_EQ(taken, c.counts) << "to '" << c.to << "', from " << (c.from ? c.from : "nobody");
        // Each refused case adds one, so the total must equal the table's own count of answers
        // from others.
        fromOthers += c.counts ? 0 : 1;
        // A forgery does not use the request up: the addressee's answer still counts after it.
        if (!c.counts) {
            // For an empty target no from attribute is written, which the {"", nullptr, true} case
            // shows is accepted; an error-type answer reaches the handler too.
            std::string real = std::string(*c.to ? " from='" + std::string(c.to) + "'" : "");
            EXPECT_TRUE(answer("<iq type='error' id='" + id + "'" + real + "/>")) << c.to;
        }
    }
    EXPECT_EQ(requests.answersFromOthers(), fromOthers);
    // Every case runs its handler exactly once, either through the first answer or through the
    // real one after a forgery: 15 cases, 15 entries.
    EXPECT_EQ(handled.size(), std::size(cases));
    EXPECT_TRUE(requests.idsUnderWay().empty());
}

TEST_F(XmppRequestsTest, AnAnswerCountsOnceAndOnlyWhileTheRequestWaits)
{
    // Only this request has a finite deadline, so expire at now+31s drops it, and the two with the
    // maximum deadline stay until clear.
    expect("late", "upload.localhost", Clock::now() + std::chrono::seconds(30));
    expect("answered", "upload.localhost");
    expect("dropped-with-the-connection", "upload.localhost");

    EXPECT_TRUE(answer("<iq type='result' id='answered' from='upload.localhost'/>"));
    EXPECT_FALSE(answer("<iq type='result' id='answered' from='upload.localhost'/>")) << "twice";
    EXPECT_FALSE(answer("<iq type='result' id='never-asked' from='upload.localhost'/>"));
    EXPECT_FALSE(answer("<iq type='result' from='upload.localhost'/>")) << "no id";

    requests.expire(Clock::now() + std::chrono::seconds(31));
    EXPECT_FALSE(answer("<iq type='result' id='late' from='upload.localhost'/>"));
    requests.clear();
    EXPECT_FALSE(answer("<iq type='result' id='dropped-with-the-connection' from='upload.localhost'/>"));

    EXPECT_EQ(handled, std::vector<std::string>{"answered"});
    // Unknown, id-less, expired and cleared answers are all refused without raising the count of
    // answers from others.
    EXPECT_EQ(requests.answersFromOthers(), 0u) << "answers to nothing we wait for are not forgeries";
}

TEST_F(XmppRequestsTest, IdsAreUnpredictable)
{
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        std::string id = XmppRequests::newId();
        // Each id is 32 lowercase hex characters, and all 1000 ids must be distinct.
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
}
