// What GameContext::Reset leaves behind for the next test: nothing of the last one.
#include <gtest/gtest.h>

#include "app/game_context.h"
#include "engine/events.h"
#include "platform/utils.h"

namespace prismora::testing {
namespace {

TEST(GameContextTest, ResetLeavesNoHandlerOrAddressBehind) {
  GameContext::Reset();
  // Without an app, handlers go to the context's bus; a reset drops them with it.
  int calls = 0;
  const int kEvent = 987654;
  eng::EventBus::Instance().Register(kEvent, [&](int, const eng::EventArgs&) { ++calls; });
  eng::EventBus::Instance().Send(kEvent);
  ASSERT_EQ(calls, 1);
  ASSERT_TRUE(HostHelper::OpenURL("https://prismora.example/terms"));
  GameContext::Reset();
  eng::EventBus::Instance().Send(kEvent);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(eng::EventBus::Instance().HandlerCount(kEvent), 0u);
  EXPECT_EQ(HostHelper::LastOpenedURL(), "");
}

}  // namespace
}  // namespace prismora::testing
