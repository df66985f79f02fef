// EventBus: int event ids -> handlers, synchronous, in registration order.
//
// A send passes an array of values; every handler registered for the id runs before Send returns.
// Handlers may register or unregister (themselves or others) during a send: a handler removed
// during a send is not called afterwards in that send; one added during a send is first called
// on the next send.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/node.h"

namespace eng {

// Base of records passed by pointer through the bus (handlers dynamic_cast to the type they want).
struct EventRecord {
  virtual ~EventRecord() = default;
};

using EventValue =
    std::variant<bool, int32_t, int64_t, double, std::string, std::shared_ptr<EventRecord>>;
using EventArgs = std::vector<EventValue>;

// Typed access helpers: null when the value is absent or of another type.
const bool* ArgBool(const EventArgs& a, size_t i);
const int32_t* ArgInt(const EventArgs& a, size_t i);
const int64_t* ArgLong(const EventArgs& a, size_t i);
const double* ArgDouble(const EventArgs& a, size_t i);
const std::string* ArgText(const EventArgs& a, size_t i);
template <class T>
T* ArgRecord(const EventArgs& a, size_t i) {
  if (i >= a.size()) return nullptr;
  auto* p = std::get_if<std::shared_ptr<EventRecord>>(&a[i]);
  return p ? dynamic_cast<T*>(p->get()) : nullptr;
}

class EventBus {
 public:
  using Handler = std::function<void(int id, const EventArgs& args)>;
  using HandlerId = uint64_t;

  // Registers a handler; with an owner token the handler is dropped once the owner is gone.
  HandlerId Register(int id, Handler fn, OwnerToken owner = {});
  void Unregister(HandlerId handler);
  void UnregisterAll(int id);
  void Send(int id, const EventArgs& args = {});
  size_t HandlerCount(int id) const;

  // The bus the game uses: the installed one (the app's; tests may install their own), else the
  // default one (the game context's), else a last-resort bus of the process.
  static EventBus& Instance();
  static void SetInstance(EventBus* bus);
  static void SetDefault(EventBus* bus);

 private:
  struct Entry {
    HandlerId hid;
    int id;
    Handler fn;
    OwnerToken owner;
    bool has_owner;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  HandlerId next_ = 1;
  int sending_ = 0;
  void Compact();
};

}  // namespace eng
