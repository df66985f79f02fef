// A small map that keeps its entries in insertion order (the order they are saved in).
//
// Entries live in a vector in insertion order; a hash index finds them, so filling a map of
// n entries takes O(n) (a record with 80,000 Steps loads in milliseconds). Assigning to an
// existing key keeps its position; erase removes the entry (and renumbers the index: O(n)).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace prismora {

template <class K, class V, class Hash = std::hash<K>>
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
    auto [slot, inserted] = index_.try_emplace(key, entries_.size());
    if (inserted) entries_.emplace_back(key, V{});
    return entries_[slot->second].second;
  }
  // Inserts or replaces (a replaced entry keeps its position).
  void set(const K& key, V value) { (*this)[key] = std::move(value); }

  iterator find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(it->second);
  }
  const_iterator find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(it->second);
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }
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
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, i] : index_)
      if (i > at) --i;
    return true;
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Iterators reach the entries in insertion order; an entry's key is not to be changed
  // through them (the index would not follow).
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // The last inserted entry (the map must not be empty).
  const value_type& back() const { return entries_.back(); }

  bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

 private:
  std::vector<value_type> entries_;
  std::unordered_map<K, size_t, Hash> index_;
};

}  // namespace prismora
