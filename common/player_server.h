// The player server as the folders beneath the online client see it: the player record and the
// play state send their account, ranking and upload requests through this interface. The online
// client provides it (the game context wires the provider at start-up and in every test); until
// then a request is logged and skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/log.h"

namespace prismora {

class PlayerServer {
 public:
  virtual ~PlayerServer() = default;
  virtual void CreateAccount() = 0;
  virtual void UpdateRank() = 0;
  virtual void PutData(const std::string& userId, int32_t level, const std::string& nickName, int32_t head,
                       int32_t step) = 0;

  // The wired client, or null (with a warning naming the request) when none is wired.
  static PlayerServer* Get(const char* request) {
    if (Provider()) return &Provider()();
    eng::LogWarning(std::string("player server not wired; ") + request + " skipped");
    return nullptr;
  }
  static void SetProvider(std::function<PlayerServer&()> provider) { Provider() = std::move(provider); }

 private:
  static std::function<PlayerServer&()>& Provider() {
    static std::function<PlayerServer&()> provider;
    return provider;
  }
};

}  // namespace prismora
