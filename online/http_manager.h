// The client of the player server.
//
//   CreateAccount()       POST /api/v1/player {"nickname","level","region","head"};
//                         the answer -> EventId::CreateAccount [PlayerDataJson].
//   UpdateRank()          when PlayerData.Id is set: RequestPlayerData(Id).
//   RequestPlayerData(id) GET /api/v1/rank/player with X-Player: id; a non-empty answer ->
//                         EventId::UpdateRankData [PlayerRankJson]; no connection ->
//                         EventId::UpdateRankData with no values.
//   PutData(...)          when userId is set: PutPlayerData(...): PUT /api/v1/player
//                         {"level","head" (text),"step"[,"nickname"]} with X-Player;
//                         the answer -> EventId::UpdateLevelRankData [PlayerLevelJson].
//
// An answer with a status outside 2xx is a failed request (a warning with the status and the
// server's message); a 2xx body that is not a JSON object ends the request with an error line and
// no event. An upload that fails is kept in the store ("PendingUpload", the highest level not
// taken) and sent again by the next UpdateRank (every start) or upload. Requests run as routines owned by the manager and
// the HTTP client is polled once per frame from a frame hook of the current app; several requests
// may run at once. Certificates are always validated (eng::HttpClient). The base URL is the test
// server's while GameStart.isDebug is set, the live server's otherwise (settings).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/player_server.h"
#include "engine/net.h"
#include "engine/settings.h"
#include "engine/timer.h"

namespace eng {
class App;
}

namespace prismora {

// Also the PlayerServer the player record and the play state send their requests to.
class HttpManager : public PlayerServer {
 public:
  static constexpr const char* createAddress = "/api/v1/player";
  static constexpr const char* requestRankAddress = "/api/v1/rank/player";
  static constexpr const char* kContentType = "application/json;charset=utf-8";

  // Body of the account request; members written in this order.
  struct Data {
    std::string nickname;
    int32_t level = 0;
    std::string region = "US";
    int32_t head = 0;
    std::string ToJson() const;  // compact JSON
  };

  static HttpManager& Instance();
  static void ResetForTests();

  // Takes the server URLs, addresses and CA bundle from the settings.
  void Configure(const eng::Settings& settings);
  const eng::Settings& settings() const { return settings_; }
  // Base URL of the player server (test or live by GameStart.isDebug).
  std::string Url() const;
  // Addresses other parts read.
  const std::string& NetworkTimeUrl() const { return settings_.networkTimeUrl; }
  const std::string& SupportMail() const { return settings_.supportMail; }
  const std::string& TermsUrl() const { return settings_.termsUrl; }
  const std::string& PrivacyUrl() const { return settings_.privacyUrl; }
  const std::string& ProjectUrl() const { return settings_.projectUrl; }

  // ---- requests ----
  void CreateAccount() override;
  void UpdateRank() override;
  void RequestPlayerData(const std::string& userId);
  void PutData(const std::string& userId, int32_t level, const std::string& nickName, int32_t head,
               int32_t step) override;
  void PutPlayerData(const std::string& userId, int32_t level, const std::string& nickName, int32_t head,
                     int32_t step);
  // "Player" + a uniform random number from 10000 to 9999999.
  static std::string RandomName();
  // The upload body (step 0 already replaced by 100 by the caller).
  static std::string BuildPutBody(int32_t level, int32_t head, int32_t step, const std::string& nickName);

  // An answer body for the log: every "id" member masked; a body the reader refuses (not JSON,
  // nested too deep) is named by its size only.
  static std::string LoggedBody(const std::string& body);

  // The HTTP client (shared with other parts that need one, e.g. network time).
  eng::HttpClient& client() { return client_; }
  // Requests started and not yet finished.
  int Running() const { return running_; }
  // Polls the client now (the frame hook does it every frame).
  void Poll() { client_.Poll(); }

  HttpManager();
  ~HttpManager() override;

 private:
  struct Pending;
  eng::Routine CreateAccountRoutine();
  eng::Routine RequestPlayerDataRoutine(std::string userId);
  eng::Routine PutPlayerDataRoutine(std::string userId, int32_t level, std::string nickName, int32_t head,
                                    int32_t step, bool resend);
  // The kept upload (store key "PendingUpload"): the newest progress the server has not taken.
  void UploadFailed(int32_t level, int32_t step);
  void UploadTaken(int32_t level);
  // Sends the kept upload again unless its level is at most `unlessLevelAtLeast` (that upload
  // carries the progress); one resend at a time.
  void ResendPendingUpload(int32_t unlessLevelAtLeast);
  // Sends and returns the shared slot its response lands in.
  std::shared_ptr<Pending> Send(eng::HttpRequest request);
  // Awaitable: resumes once the request's answer (or failure) has arrived.
  static eng::WaitUntil Answered(std::shared_ptr<Pending> pending);
  void Start(eng::Routine routine);
  void EnsureHooked();

  eng::Settings settings_;
  eng::HttpClient client_;
  int running_ = 0;
  bool resending_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  eng::App* hookedApp_ = nullptr;
  std::weak_ptr<int> hookGuard_;
};

}  // namespace prismora
