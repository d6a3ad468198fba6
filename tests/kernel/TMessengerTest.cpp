/*
 * Exercises the message hub, which keeps an ordered list of handlers for each key and calls them
 * in turn with the value passed to Send. The subscribers write into one shared log, so a single
 * comparison checks who was called, in what order and with what value. The later tests change the
 * list from inside a running handler, by adding, removing, destroying or sending again, and fix
 * what the send in progress and the following one must then do. Handlers are removed by building a
 * second, equal tMsgProc, so its equality rules matter throughout.
 */
#include "kernel/TMessenger.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A subscriber that records what it received.
struct Listener {
    // The log is borrowed, not owned, and has to outlive the listener. The hub is not told when a
    // listener goes, so no test may send to one that has left its scope.
    explicit Listener(std::vector<QString>* log, QString name)
        : log(log)
        , name(std::move(name))
    {
    }
    void OnMsg(const QVariant& msg) { log->push_back(name + QLatin1Char(':') + msg.toString()); }
    // Marks its entries differently from OnMsg, so the log shows which of the two methods of one
    // object was called.
    void OnOther(const QVariant& msg) { log->push_back(name + QStringLiteral("/other:") + msg.toString()); }
    std::vector<QString>* log;
    QString name;
};

// A subscriber that leaves the hub when it is destroyed, as a window's translator does.
struct Member {
    Member(TMessenger& hub, std::vector<QString>* log)
        : hub(hub)
        , log(log)
    {
        hub.Subscribe(QStringLiteral("k"), tMsgProc(this, &Member::OnMsg));
    }
    // A newly built handler is enough to unsubscribe, because it equals the one from the
    // constructor in both object and method.
    ~Member() { hub.Unsubscribe(QStringLiteral("k"), tMsgProc(this, &Member::OnMsg)); }
    void OnMsg(const QVariant&) { log->push_back(QStringLiteral("member")); }
    TMessenger& hub;
    std::vector<QString>* log;
};

// GoogleTest builds a new fixture for each test, so hub and log start empty every time.
class HubTest : public ::testing::Test {
protected:
    TMessenger hub;
    std::vector<QString> log;
    QString key = QStringLiteral("TLangs");
};

TEST_F(HubTest, HandlersRunInSubscriptionOrderAndTwiceWhenSubscribedTwice)
{
    Listener a(&log, QStringLiteral("a"));
    Listener b(&log, QStringLiteral("b"));
    hub.Subscribe(key, tMsgProc(&a, &Listener::OnMsg));
    hub.Subscribe(key, tMsgProc(&b, &Listener::OnMsg));
    hub.Subscribe(key, tMsgProc(&a, &Listener::OnMsg));
    // This key begins with the text of the other one; the missing "/other" entry in the log shows
    // that keys are compared whole.
    hub.Subscribe(QStringLiteral("TLangsFileName"), tMsgProc(&b, &Listener::OnOther));
    hub.Send(key, 1);
    EXPECT_EQ(log, (std::vector<QString>{"a:1", "b:1", "a:1"}));
}

TEST_F(HubTest, UnsubscribeClearsInnerSlotsShortensAtTheEndAndMatchesObjectAndMethod)
{
    Listener a(&log, QStringLiteral("a"));
    Listener b(&log, QStringLiteral("b"));
    hub.Subscribe(key, tMsgProc(&a, &Listener::OnMsg));
    hub.Subscribe(key, tMsgProc(&b, &Listener::OnMsg));
    hub.Subscribe(key, tMsgProc(&b, &Listener::OnOther));

    struct Step {
        const char* what;
        tMsgProc handler;
        QString key;
        int slotsAfter;
        std::vector<QString> sent;
    };
    // The steps build on each other and must stay in this order. Clearing the first of three slots
    // leaves the count at 3, while removing the last one shortens the list to 2: one cleared slot
    // and b's OnMsg.
    const Step steps[] = {
        {"unknown handler", tMsgProc(&a, &Listener::OnOther), key, 3, {"a:x", "b:x", "b/other:x"}},
        {"unknown key", tMsgProc(&a, &Listener::OnMsg), QStringLiteral("nobody"), 3, {"a:x", "b:x", "b/other:x"}},
        {"inner slot is cleared", tMsgProc(&a, &Listener::OnMsg), key, 3, {"b:x", "b/other:x"}},
        {"last slot is dropped", tMsgProc(&b, &Listener::OnOther), key, 2, {"b:x"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        log.clear();
        hub.Unsubscribe(s.key, s.handler);
        EXPECT_EQ(hub.SlotCount(key), s.slotsAfter);
        hub.Send(key, QStringLiteral("x"));
        EXPECT_EQ(log, s.sent);
    }
    // Unsubscribing from an unknown key must not create an entry for it either.
    EXPECT_FALSE(hub.HasKey(QStringLiteral("nobody")));

    // Subscribing again appends a new element behind the cleared slot.
    hub.Subscribe(key, tMsgProc(&a, &Listener::OnMsg));
    EXPECT_EQ(hub.SlotCount(key), 3);
    log.clear();
    hub.Send(key, QStringLiteral("y"));
    EXPECT_EQ(log, (std::vector<QString>{"b:y", "a:y"}));
}

TEST_F(HubTest, TaggedHandlersAreEqualByOwnerAndTag)
{
    int owner = 0;
    int calls = 0;
    hub.Subscribe(key, tMsgProc(&owner, 1, [&](const QVariant&) { ++calls; }));
    hub.Subscribe(key, tMsgProc(&owner, 2, [&](const QVariant&) { calls += 10; }));
    // The function itself is not compared, so an empty one with the same owner and tag finds the
    // entry. Had tag 2 stayed, the send would make calls 11 instead of 1.
    hub.Unsubscribe(key, tMsgProc(&owner, 2, {}));
    hub.Send(key, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(tMsgProc() == tMsgProc());
    EXPECT_FALSE(tMsgProc(&owner, 1, {}) == tMsgProc());
}

TEST_F(HubTest, SendToAKeyNobodySubscribedToDoesNothingAndCreatesNoEntry)
{
    hub.Send(QStringLiteral("TLangs"), 1);
    EXPECT_FALSE(hub.HasKey(QStringLiteral("TLangs")));
    EXPECT_EQ(hub.SlotCount(QStringLiteral("TLangs")), 0);
}

TEST_F(HubTest, AHandlerSubscribedDuringASendRunsFromTheNextSendOn)
{
    Listener late(&log, QStringLiteral("late"));
    int owner = 0;
    // The handler subscribes the listener again on every send. By the end of the second send it
    // stands in the list twice, yet it is logged once, since the second entry was added during
    // that send.
    hub.Subscribe(key, tMsgProc(&owner, 0, [&](const QVariant&) {
                      log.push_back(QStringLiteral("first"));
                      hub.Subscribe(key, tMsgProc(&late, &Listener::OnMsg));
                  }));
    hub.Send(key, 1);
    EXPECT_EQ(log, (std::vector<QString>{"first"}));
    log.clear();
    hub.Send(key, 2);
    EXPECT_EQ(log, (std::vector<QString>{"first", "late:2"}));
}

TEST_F(HubTest, AHandlerUnsubscribedDuringASendIsNotCalledAgain)
{
    // The first handler destroys a later subscriber, which leaves the hub in its destructor: the send must not
    // call into the destroyed object.
    auto member = std::make_unique<Member>(hub, &log);
    int owner = 0;
    Listener after(&log, QStringLiteral("after"));
    // The constructor has already subscribed the member, which would put it ahead of the handler
    // that destroys it. Taking it out and adding it again below gives the order the test needs:
    // killer, member, after.
    hub.Unsubscribe(QStringLiteral("k"), tMsgProc(member.get(), &Member::OnMsg));
    hub.Subscribe(QStringLiteral("k"), tMsgProc(&owner, 0, [&](const QVariant&) {
                      log.push_back(QStringLiteral("killer"));
                      member.reset();
                  }));
    hub.Subscribe(QStringLiteral("k"), tMsgProc(member.get(), &Member::OnMsg));
    hub.Subscribe(QStringLiteral("k"), tMsgProc(&after, &Listener::OnMsg));
    hub.Send(QStringLiteral("k"), 7);
    EXPECT_EQ(log, (std::vector<QString>{"killer", "after:7"}));
}

TEST_F(HubTest, AHandlerMaySendAgainAndUnsubscribeItself)
{
    int owner = 0;
    int depth = 0;
    // The value is logged before the nested send, hence "self:1" before "self:2". The depth check
    // keeps the recursion to one level.
    const tMsgProc self(&owner, 0, [&](const QVariant& msg) {
        log.push_back(QStringLiteral("self:") + msg.toString());
        if (++depth == 1) {
            hub.Send(key, 2);
        }
    });
    hub.Subscribe(key, self);
    // First runs within the nested send, while the outer call of self is still on the stack, and
    // removes self there. When the outer send reaches it, it unsubscribes a handler that is
    // already gone, which must do no harm.
    hub.Subscribe(key, tMsgProc(&owner, 1, [&](const QVariant&) { hub.Unsubscribe(key, self); }));
    hub.Send(key, 1);
    EXPECT_EQ(log, (std::vector<QString>{"self:1", "self:2"}));
    log.clear();
    hub.Send(key, 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(HubTest, AnExceptionOfAHandlerReachesTheSenderAndStopsThatSend)
{
    Listener a(&log, QStringLiteral("a"));
    int owner = 0;
    hub.Subscribe(key, tMsgProc(&owner, 0, [](const QVariant&) { throw std::runtime_error("handler failed"); }));
    hub.Subscribe(key, tMsgProc(&a, &Listener::OnMsg));
    // The throwing handler comes first, so the empty log proves that the listener behind it was
    // skipped.
    EXPECT_THROW(hub.Send(key, 1), std::runtime_error);
    EXPECT_TRUE(log.empty());
    // The hub stays usable.
    hub.Unsubscribe(key, tMsgProc(&owner, 0, {}));
    hub.Send(key, 2);
    EXPECT_EQ(log, (std::vector<QString>{"a:2"}));
}

TEST(HubInstance, TheRunHasOneHub)
{
    // Compares addresses: every call has to return a reference to the same object.
    EXPECT_EQ(&Messenger(), &Messenger());
}

} // namespace
