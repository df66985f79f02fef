// A small map that keeps its entries in insertion order (the order they are saved in).
//
// Lookups are linear, which is fine for the record's maps (a few hundred entries at most).
// Assigning to an existing key keeps its position; erase removes the entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace prismora {

template <class K, class V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> init) {
    for (auto& kv : init) (*this)[kv.first] = kv.second;
  }

  // The value under key, inserted at the end (value-initialised) when absent.
  V& operator[](const K& key) {
    auto it = find(key);
    if (it != entries_.end()) return it->second;
    entries_.emplace_back(key, V{});
    return entries_.back().second;
  }
  // Inserts or replaces (a replaced entry keeps its position).
  void set(const K& key, V value) { (*this)[key] = std::move(value); }

  iterator find(const K& key) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
  }
  const_iterator find(const K& key) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
  }
  bool contains(const K& key) const { return find(key) != entries_.end(); }
  size_t count(const K& key) const { return contains(key) ? 1 : 0; }
  // Pointer to the value, null when absent.
  V* get(const K& key) {
    auto it = find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  const V* get(const K& key) const {
    auto it = find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  bool erase(const K& key) {
    auto it = find(key);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // The last inserted entry (the map must not be empty).
  const value_type& back() const { return entries_.back(); }

  bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

 private:
  std::vector<value_type> entries_;
};

}  // namespace prismora
