// Per-address rate limit: a token bucket for each address, `burst` deep, refilled at `burst`
// tokens every `period` seconds. Addresses whose bucket is full again are forgotten, so the
// table holds only the addresses active within the last period (and never more than maxKeys:
// past that the fullest buckets go first).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace prismora::server {

class RateLimit {
 public:
  RateLimit(int burst, int periodSeconds, size_t maxKeys = 100000);

  // 0 when the address may go ahead now (a token is taken); otherwise the seconds (at least 1)
  // until it may try again.
  int Take(const std::string& address, int64_t nowMs);

  // "N/S": N per S seconds, N and S from 1 to 1,000,000. False when text is not of that form.
  static bool Parse(const std::string& text, int* burst, int* periodSeconds);

 private:
  struct Bucket {
    double tokens = 0;
    int64_t atMs = 0;
  };
  double Level(const Bucket& b, int64_t nowMs) const;
  void Prune(int64_t nowMs);

  const double burst_;
  const double perMs_;  // tokens added per millisecond
  const size_t maxKeys_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
  int64_t nextPruneMs_ = 0;
};

}  // namespace prismora::server
