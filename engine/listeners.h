// Listener list shared by the widgets: ids, registration order, safe removal while emitting.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

namespace detail {
void LogListenerFailure(const char* what);
}

// Listeners run in registration order. A listener may add or remove listeners (removed ones are
// skipped, added ones run from the next Emit). A listener that throws is logged and skipped.
template <class... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn fn) {
    slots_.push_back({next_id_, std::move(fn)});
    return next_id_++;
  }
  void Remove(int id) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].id == id) {
        slots_.erase(slots_.begin() + static_cast<long>(i));
        return;
      }
  }
  void Clear() { slots_.clear(); }
  size_t size() const { return slots_.size(); }
  void Emit(Args... args) const {
    if (slots_.empty()) return;
    std::weak_ptr<int> alive = alive_;
    auto copy = slots_;
    for (auto& s : copy) {
      if (alive.expired() || !Has(s.id) || !s.fn) continue;
      try {
        s.fn(args...);
      } catch (const std::exception& e) {
        detail::LogListenerFailure(e.what());
      } catch (...) {
        detail::LogListenerFailure("unknown exception");
      }
    }
  }

 private:
  bool Has(int id) const {
    for (auto& s : slots_)
      if (s.id == id) return true;
    return false;
  }
  struct Slot {
    int id;
    Fn fn;
  };
  std::vector<Slot> slots_;
  int next_id_ = 1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace eng
