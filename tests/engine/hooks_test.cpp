// HookList: callbacks joined through connections, run in order, gone with their connection.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/hooks.h"

namespace {

TEST(HookList, RunsInOrderAndLeavesWithTheConnection) {
  eng::HookList<int> hooks;
  std::string seen;
  EXPECT_FALSE(hooks);
  hooks(1);  // nobody joined: nothing happens
  eng::HookConnection a = hooks.Add([&](int v) { seen += "a" + std::to_string(v); });
  {
    eng::HookConnection b = hooks.Add([&](int v) { seen += "b" + std::to_string(v); });
    hooks(2);
    EXPECT_EQ(hooks.size(), 2u);
  }  // b leaves here
  hooks(3);
  EXPECT_EQ(seen, "a2b2a3");
  eng::HookConnection moved = std::move(a);
  EXPECT_FALSE(a.connected());  // NOLINT: a moved-from connection is empty
  EXPECT_EQ(hooks.size(), 1u);
  moved.Reset();
  moved.Reset();  // once is enough
  EXPECT_EQ(hooks.size(), 0u);
}

TEST(HookList, LeavingDuringACallAndOutlivingTheList) {
  eng::HookList<> hooks;
  int first = 0, second = 0;
  eng::HookConnection b;
  eng::HookConnection a = hooks.Add([&] {
    ++first;
    b.Reset();  // the later callback leaves before its turn
  });
  b = hooks.Add([&] { ++second; });
  hooks();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  auto list = std::make_unique<eng::HookList<>>();
  eng::HookConnection late = list->Add([] {});
  list.reset();
  late.Reset();  // the list is gone: nothing to do, nothing touched
  EXPECT_FALSE(late.connected());
}

}  // namespace
