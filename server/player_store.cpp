#include "server/player_store.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <stdexcept>


namespace prismora::server {

std::vector<PlayerRow> AroundRows(std::vector<PlayerRow> before, PlayerRow me, int64_t place,
                                  std::vector<PlayerRow> after) {
  std::reverse(before.begin(), before.end());
  std::vector<PlayerRow> out;
  int64_t p = place - static_cast<int64_t>(before.size());
  for (auto& r : before) {
    r.place = p++;
    out.push_back(std::move(r));
  }
  me.place = p++;
  out.push_back(std::move(me));
  for (auto& r : after) {
    r.place = p++;
    out.push_back(std::move(r));
  }
  return out;
}

void AroundWindow(int64_t place, int64_t total, int64_t* nBefore, int64_t* nAfter) {
  const int64_t half = PlayerStore::kAroundRows / 2;
  const int64_t start = std::max<int64_t>(1, std::min(place - half, total - PlayerStore::kAroundRows + 1));
  const int64_t count = std::min<int64_t>(PlayerStore::kAroundRows, total - start + 1);
  *nBefore = place - start;
  *nAfter = count - *nBefore - 1;
}

std::vector<PlayerRow> LevelRanking(std::vector<PlayerRow> rows, const PlayerRow& me, int32_t ownStep,
                                    int64_t ownPlace) {
  if (ownPlace > PlayerStore::kLevelRows) {
    if (rows.size() >= static_cast<size_t>(PlayerStore::kLevelRows)) rows.resize(PlayerStore::kLevelRows - 1);
    PlayerRow own = me;
    own.place = ownPlace;
    own.step = ownStep;
    rows.push_back(std::move(own));
  }
  return rows;
}

int32_t RefusedMinimum(const PlayerUpdate& update, int32_t stored) {
  if (update.step < 1 || !update.minSteps) return 0;
  const int32_t least = update.minSteps(WonLevel(update.level, stored));
  return update.step < least ? least : 0;
}

bool MayBeBelowMinimum(const PlayerUpdate& update) {
  if (update.step < 1 || !update.minSteps) return false;
  // The won level is the uploaded level or the one below it.
  if (update.step < update.minSteps(update.level)) return true;
  return update.level > 1 && update.step < update.minSteps(update.level - 1);
}

std::string NewPlayerId() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("getrandom failed: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id.push_back(hex[b >> 4]);
    id.push_back(hex[b & 15]);
  }
  return id;
}

bool LooksLikePlayerId(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string MaskSecrets(const std::string& store) {
  // URI form: scheme://user:password@host... and ?password=...; key=value form: password=...
  static const std::regex userinfo(R"(^(postgres(ql)?://[^:@/]*):[^@/]*@)");
  static const std::regex keyValue(R"((^|[\s&?])password\s*=\s*('([^'\\]|\\.)*'|[^\s&]*))");
  std::string out = std::regex_replace(store, userinfo, "$1:***@");
  return std::regex_replace(out, keyValue, "$1password=***");
}

}  // namespace prismora::server
