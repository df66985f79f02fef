#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace prismora::server {

RateLimit::RateLimit(int burst, int periodSeconds, size_t maxKeys)
    : burst_(burst), perMs_(static_cast<double>(burst) / (periodSeconds * 1000.0)), maxKeys_(maxKeys) {}

double RateLimit::Level(const Bucket& b, int64_t nowMs) const {
  return std::min(burst_, b.tokens + static_cast<double>(std::max<int64_t>(0, nowMs - b.atMs)) * perMs_);
}

int RateLimit::Take(const std::string& address, int64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  if (nowMs >= nextPruneMs_ || buckets_.size() >= maxKeys_) Prune(nowMs);
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, nowMs});
  Bucket& b = it->second;
  b.tokens = Level(b, nowMs);
  b.atMs = nowMs;
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perMs_ / 1000.0)));
}

void RateLimit::Prune(int64_t nowMs) {
  nextPruneMs_ = nowMs + 10000;
  for (auto it = buckets_.begin(); it != buckets_.end();)
    it = Level(it->second, nowMs) >= burst_ ? buckets_.erase(it) : std::next(it);
  if (buckets_.size() < maxKeys_) return;
  // Still full: forget the half closest to full (they had the least recent use of the limit).
  std::vector<std::pair<double, std::string>> order;
  order.reserve(buckets_.size());
  for (auto& [k, b] : buckets_) order.emplace_back(Level(b, nowMs), k);
  std::nth_element(order.begin(), order.begin() + static_cast<long>(order.size() / 2), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < order.size() / 2; ++i) buckets_.erase(order[i].second);
}

bool RateLimit::Parse(const std::string& text, int* burst, int* periodSeconds) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  auto num = [](const std::string& s, int* out) {
    if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    int v = std::stoi(s);
    if (v < 1 || v > 1000000) return false;
    *out = v;
    return true;
  };
  return num(text.substr(0, slash), burst) && num(text.substr(slash + 1), periodSeconds);
}

}  // namespace prismora::server
