/*
 * Checks how an event bus delivers calls to handlers registered under a number. Handlers run in
 * registration order and read their arguments by position through typed accessors, which give null
 * when the type or position does not fit. The list may change while a send is running, and a
 * handler tied to a node's token stops being called once that node is gone.
 */
#include <gtest/gtest.h>

#include "engine/events.h"

using namespace eng;

namespace {
struct Reward : EventRecord {
  int coins = 0;
};
}  // namespace

TEST(EventBus, RegistrationOrderAndTypedValues) {
  EventBus bus;
  std::vector<std::string> seen;
  bus.Register(114, [&](int, const EventArgs& a) {
    if (const int32_t* v = ArgInt(a, 0)) seen.push_back("first " + std::to_string(*v));
  });
  bus.Register(114, [&](int, const EventArgs& a) {
    // A handler checks types: an int64 is not an int32.
    seen.push_back(ArgInt(a, 0) ? "second int" : "second other");
  });
  // Both handlers accept the int32; the int64 below gets past the type check of neither, so the
  // first adds nothing and the second reports "other".
  bus.Send(114, {int32_t(50)});
  bus.Send(114, {int64_t(7)});
  EXPECT_EQ(seen, (std::vector<std::string>{"first 50", "second int", "second other"}));

  auto rec = std::make_shared<Reward>();
  rec->coins = 3;
  int got = 0;
  bus.Register(200, [&](int, const EventArgs& a) {
    if (auto* r = ArgRecord<Reward>(a, 1)) got = r->coins;
  });
  // The record travels as a pointer to its base type, and ArgRecord recovers the Reward from
  // position 1.
  bus.Send(200, {std::string("x"), std::shared_ptr<EventRecord>(rec)});
  EXPECT_EQ(got, 3);
  EXPECT_EQ(ArgText({std::string("x")}, 0)->size(), 1u);
  EXPECT_EQ(ArgBool({}, 0), nullptr);
}

TEST(EventBus, UnregisteringAndRegisteringDuringASend) {
  EventBus bus;
  std::vector<int> calls;
  // Captured by reference and filled in after the first handler is registered, so that handler
  // sees the real id when the send runs.
  EventBus::HandlerId second = 0;
  bus.Register(1, [&](int, const EventArgs&) {
    calls.push_back(1);
    bus.Unregister(second);  // removed before its turn: not called
    bus.Register(1, [&](int, const EventArgs&) { calls.push_back(9); });  // next send only
  });
  second = bus.Register(1, [&](int, const EventArgs&) { calls.push_back(2); });
  EventBus::HandlerId self = 0;
  self = bus.Register(1, [&](int, const EventArgs&) {
    calls.push_back(3);
    bus.Unregister(self);  // a handler may remove itself
  });
  bus.Send(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  calls.clear();
  // Handler 1 adds another 9 during this send as well, but that one waits, so a single 9 is
  // recorded.
  bus.Send(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 9}));
}

TEST(EventBus, OwnerBoundHandlersDieWithTheirOwner) {
  EventBus bus;
  int calls = 0;
  {
    Node owner("Owner");
    bus.Register(5, [&](int, const EventArgs&) { ++calls; }, owner.token());
    bus.Send(5);
  }
  bus.Send(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bus.HandlerCount(5), 0u);
}
