// HookList: a list of callbacks that anyone may join and leave, each through a Connection that
// removes its callback when it is reset or destroyed.
//
// Callbacks run in the order they were added; one that is removed during a call (its own or an
// earlier one) is not called. A Connection may outlive its list (it then does nothing), and a
// list may be called with no callbacks at all.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class HookConnection {
 public:
  HookConnection() = default;
  explicit HookConnection(std::function<void()> remove) : remove_(std::move(remove)) {}
  HookConnection(HookConnection&& o) noexcept : remove_(std::exchange(o.remove_, nullptr)) {}
  HookConnection& operator=(HookConnection&& o) noexcept {
    if (this != &o) {
      Reset();
      remove_ = std::exchange(o.remove_, nullptr);
    }
    return *this;
  }
  HookConnection(const HookConnection&) = delete;
  HookConnection& operator=(const HookConnection&) = delete;
  ~HookConnection() { Reset(); }
  // Removes the callback now (once).
  void Reset() {
    if (auto r = std::exchange(remove_, nullptr)) r();
  }
  bool connected() const { return remove_ != nullptr; }

 private:
  std::function<void()> remove_;
};

template <class... Args>
class HookList {
 public:
  [[nodiscard]] HookConnection Add(std::function<void(Args...)> fn) {
    auto entry = std::make_shared<Entry>(Entry{std::move(fn), true});
    state_->entries.push_back(entry);
    std::weak_ptr<State> state = state_;
    std::weak_ptr<Entry> weak = entry;
    return HookConnection([state, weak] {
      auto s = state.lock();
      auto e = weak.lock();
      if (!s || !e) return;
      e->live = false;
      std::erase(s->entries, e);
    });
  }
  // Calls every callback in the order added.
  void operator()(Args... args) const {
    const auto snapshot = state_->entries;  // callbacks may join or leave during the call
    for (const auto& e : snapshot)
      if (e->live && e->fn) e->fn(args...);
  }
  explicit operator bool() const { return !state_->entries.empty(); }
  size_t size() const { return state_->entries.size(); }

 private:
  struct Entry {
    std::function<void(Args...)> fn;
    bool live = true;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace eng
