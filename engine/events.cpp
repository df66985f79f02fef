/*
 * Delivers events synchronously from one list in registration order, and picks the bus the process
 * uses. Removing a handler only marks its entry; Compact erases marked entries and those whose
 * owner is gone, and waits until the outermost send has finished. Nothing here locks, so a bus
 * must not be used from several threads at once.
 */
#include "engine/events.h"

#include <algorithm>

namespace eng {

namespace {
// Neither pointer owns its bus: it must be reset to null or replaced before that bus is destroyed.
EventBus* g_bus = nullptr;
EventBus* g_default = nullptr;

template <class T>
const T* Get(const EventArgs& a, size_t i) {
  return i < a.size() ? std::get_if<T>(&a[i]) : nullptr;
}
}  // namespace

const bool* ArgBool(const EventArgs& a, size_t i) { return Get<bool>(a, i); }
const int32_t* ArgInt(const EventArgs& a, size_t i) { return Get<int32_t>(a, i); }
const int64_t* ArgLong(const EventArgs& a, size_t i) { return Get<int64_t>(a, i); }
const double* ArgDouble(const EventArgs& a, size_t i) { return Get<double>(a, i); }
const std::string* ArgText(const EventArgs& a, size_t i) { return Get<std::string>(a, i); }

EventBus& EventBus::Instance() {
  static EventBus fallback;
  return g_bus ? *g_bus : g_default ? *g_default : fallback;
}

void EventBus::SetInstance(EventBus* bus) { g_bus = bus; }
void EventBus::SetDefault(EventBus* bus) { g_default = bus; }

EventBus::HandlerId EventBus::Register(int id, Handler fn, OwnerToken owner) {
  // An owner was given when the token is not the empty one.
  bool has_owner = owner.owner_before(OwnerToken{}) || OwnerToken{}.owner_before(owner);
  // has_owner is stored because an empty token also reports expired(); without it, handlers
  // registered without an owner would be dropped.
  auto e = std::make_shared<Entry>(Entry{next_++, id, std::move(fn), owner, has_owner, false});
  entries_.push_back(e);
  return e->hid;
}

void EventBus::Unregister(HandlerId handler) {
  for (auto& e : entries_)
    if (e->hid == handler) e->removed = true;
  if (!sending_) Compact();
}

void EventBus::UnregisterAll(int id) {
  for (auto& e : entries_)
    if (e->id == id) e->removed = true;
  if (!sending_) Compact();
}

void EventBus::Compact() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::shared_ptr<Entry>& e) {
                                  return e->removed || (e->has_owner && e->owner.expired());
                                }),
                 entries_.end());
}

void EventBus::Send(int id, const EventArgs& args) {
  // Snapshot: handlers added during the send wait for the next one.
  std::vector<std::shared_ptr<Entry>> snapshot;
  for (auto& e : entries_)
    if (e->id == id) snapshot.push_back(e);
  ++sending_;
  // Handlers may grow entries_ and move its storage, which the snapshot does not notice. The
  // removed flag is shared, so an unregistration made by an earlier handler still counts here.
  for (auto& e : snapshot) {
    if (e->removed) continue;
    if (e->has_owner && e->owner.expired()) {
      e->removed = true;
      continue;
    }
    e->fn(id, args);
  }
  --sending_;
  if (!sending_) Compact();
}

// Skips entries that are dead but not yet compacted, so the count is right during a send too.
size_t EventBus::HandlerCount(int id) const {
  size_t n = 0;
  for (auto& e : entries_)
    if (e->id == id && !e->removed && !(e->has_owner && e->owner.expired())) ++n;
  return n;
}

}  // namespace eng
