#include "online/http_manager.h"

#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "common/event_id.h"
#include "common/game_const.h"
#include "core/game_start.h"
#include "engine/app.h"
#include "engine/events.h"
#include "engine/input_field.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/storage.h"
#include "common/server_records.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

std::unique_ptr<HttpManager>& Slot() {
  static std::unique_ptr<HttpManager> instance;
  return instance;
}

void LogWarnings(const char* what, const std::vector<std::string>& warnings) {
  for (const auto& w : warnings) eng::LogWarning(std::string(what) + ": answer member " + w + "; ignored");
}

template <class T>
eng::EventArgs RecordArgs(T record) {
  return {std::shared_ptr<eng::EventRecord>(std::make_shared<T>(std::move(record)))};
}

// Parses a server answer and sends it as the event; logs why when it is unusable (false then).
template <class Parse>
bool DeliverAnswer(const char* what, const eng::HttpResponse& r, Parse parse, int eventId) {
  if (r.truncated) {
    eng::LogError(std::string(what) + ": the server's answer is larger than " +
                  std::to_string(GameConst::PlayerServerMaxAnswerBytes / 1024) + " KiB; ignored");
    return false;
  }
  std::string error;
  std::vector<std::string> warnings;
  auto answer = parse(r.body, &error, &warnings);
  if (!answer) {
    eng::LogError(std::string(what) + ": the server's answer (HTTP " + std::to_string(r.status) +
                  ") is unusable: " + error);
    return false;
  }
  LogWarnings(what, warnings);
  eng::EventBus::Instance().Send(eventId, RecordArgs(std::move(*answer)));
  return true;
}

}  // namespace

struct HttpManager::Pending {
  bool done = false;
  eng::HttpResponse response;
};

std::string HttpManager::Data::ToJson() const {
  nlohmann::ordered_json j;
  j["nickname"] = nickname;
  j["level"] = level;
  j["region"] = region;
  j["head"] = head;
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

HttpManager& HttpManager::Instance() {
  auto& s = Slot();
  if (!s) s = std::make_unique<HttpManager>();
  return *s;
}

void HttpManager::ResetForTests() { Slot().reset(); }

HttpManager::HttpManager() = default;
HttpManager::~HttpManager() { alive_.reset(); }

void HttpManager::Configure(const eng::Settings& settings) {
  settings_ = settings;
  client_.SetCaBundle(settings.caBundle);
}

std::string HttpManager::Url() const {
  bool debug = GameStart::Instance().isDebug;
  return debug ? settings_.testServerUrl : settings_.liveServerUrl;
}

void HttpManager::EnsureHooked() {
  eng::App* app = eng::App::Current();
  if (!app) return;
  if (app == hookedApp_ && !hookGuard_.expired()) return;
  // The guard lives inside the hook: it expires when the app drops its hooks (app destroyed).
  auto guard = std::make_shared<int>(0);
  hookGuard_ = guard;
  hookedApp_ = app;
  std::weak_ptr<int> life = alive_;
  app->AddFrameHook([this, life, guard] {
    if (!life.expired()) client_.Poll();
  }, [this, life] { return !life.expired() && client_.Pending() > 0; });
}

std::shared_ptr<HttpManager::Pending> HttpManager::Send(eng::HttpRequest request) {
  auto slot = std::make_shared<Pending>();
  request.timeoutSeconds = 0;  // no time-out of our own: the answer is awaited
  request.maxAnswerBytes = GameConst::PlayerServerMaxAnswerBytes;
  client_.Send(std::move(request), [slot](const eng::HttpResponse& r) {
    slot->response = r;
    slot->done = true;
  });
  return slot;
}

eng::WaitUntil HttpManager::Answered(std::shared_ptr<Pending> pending) {
  return eng::WaitUntil([pending] { return pending->done; });
}

void HttpManager::Start(eng::Routine routine) {
  EnsureHooked();
  eng::StartRoutine(eng::Owner(alive_), std::move(routine));
}

// ---- requests ----

void HttpManager::CreateAccount() { Start(CreateAccountRoutine()); }

void HttpManager::UpdateRank() {
  eng::LogInfo("请求 RankDate");
  const std::string& id = GameModel::Instance().PlayerData.Id;
  if (id.empty()) return;
  RequestPlayerData(id);
  ResendPendingUpload(0);
}

void HttpManager::RequestPlayerData(const std::string& userId) { Start(RequestPlayerDataRoutine(userId)); }

void HttpManager::PutData(const std::string& userId, int32_t level, const std::string& nickName, int32_t head,
                          int32_t step) {
  if (userId.empty()) return;
  // An upload the server has not taken yet goes again first, unless this one carries as much.
  ResendPendingUpload(level);
  PutPlayerData(userId, level, nickName, head, step);
}

void HttpManager::PutPlayerData(const std::string& userId, int32_t level, const std::string& nickName,
                                int32_t head, int32_t step) {
  Start(PutPlayerDataRoutine(userId, level, nickName, head, step, false));
}

std::string HttpManager::RandomName() {
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int32_t> dist(10000, 9999999);
  return "Player" + std::to_string(dist(rng));
}

std::string HttpManager::BuildPutBody(int32_t level, int32_t head, int32_t step, const std::string& nickName) {
  nlohmann::ordered_json j;
  j["level"] = level;
  j["head"] = std::to_string(head);
  j["step"] = step;
  if (!nickName.empty()) j["nickname"] = nickName;
  // Invalid UTF-8 in a name becomes U+FFFD rather than failing the upload.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// ---- log lines ----

namespace {

// The player id is the account's only credential: log lines show its first four characters
// (whole characters: an answer's id may hold any text).
std::string MaskId(const std::string& id) {
  if (id.empty()) return id;
  return (eng::utf8::Length(id) > 4 ? eng::utf8::Truncate(id, 4) : std::string()) + "***";
}

// Depth is bounded by the reader (ParseJson refuses deeper nesting), so the recursion is too.
void MaskIds(nlohmann::json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "id" && it->is_string()) *it = MaskId(it->get<std::string>());
      else MaskIds(*it);
    }
  } else if (j.is_array()) {
    for (auto& e : j) MaskIds(e);
  }
}

// The server's own word on a refused request: status.message, printable and short.
std::string ServerMessage(const std::string& body) {
  std::string ignored;
  auto j = eng::ParseJson(body, &ignored);
  if (!j || !j->is_object()) return {};
  auto status = j->find("status");
  if (status == j->end() || !status->is_object()) return {};
  auto message = status->find("message");
  if (message == status->end() || !message->is_string()) return {};
  return eng::utf8::Truncate(eng::utf8::Sanitize(message->get<std::string>()), 200);
}

// A status outside 2xx is a failed request: logged as a warning naming the status and the
// server's message. True when refused.
bool Refused(const char* what, const eng::HttpResponse& r) {
  if (r.status >= 200 && r.status <= 299) return false;
  std::string message = ServerMessage(r.body);
  eng::LogWarning(std::string(what) + ": the server refused the request (HTTP " + std::to_string(r.status) + ")" +
                  (message.empty() ? std::string() : ": " + message));
  return true;
}

void LogAnswer(const std::string& prefix, const std::string& body) {
  if (eng::LogWouldWrite(eng::LogLevel::Info)) eng::LogInfo(prefix + HttpManager::LoggedBody(body));
}

// The newest upload the server has not taken, kept in the store beside the record so that a
// later start or upload sends it again.
constexpr const char* kPendingUploadKey = "PendingUpload";

struct PendingUpload {
  int32_t level = 0;
  int32_t step = 0;
};

std::optional<PendingUpload> LoadPendingUpload() {
  eng::KeyValueStore* store = GameModel::Instance().store();
  if (!store || !store->IsOpen()) return std::nullopt;
  std::string text = store->GetString(kPendingUploadKey, "");
  if (text.empty()) return std::nullopt;
  std::string error;
  auto j = eng::ParseJson(text, &error);
  PendingUpload p;
  if (!j || !j->is_object() || !j->contains("level") || !j->contains("step") ||
      !eng::ReadInteger((*j)["level"], &p.level).empty() || !eng::ReadInteger((*j)["step"], &p.step).empty() ||
      p.level < 1) {
    eng::LogWarning(std::string("PendingUpload: the stored upload cannot be read; dropped"));
    store->DeleteKey(kPendingUploadKey);
    return std::nullopt;
  }
  return p;
}

void StorePendingUpload(const PendingUpload& p) {
  eng::KeyValueStore* store = GameModel::Instance().store();
  if (!store || !store->IsOpen()) return;
  store->SetString(kPendingUploadKey, nlohmann::json{{"level", p.level}, {"step", p.step}}.dump());
}

void ClearPendingUpload() {
  eng::KeyValueStore* store = GameModel::Instance().store();
  if (store && store->IsOpen() && store->HasKey(kPendingUploadKey)) store->DeleteKey(kPendingUploadKey);
}

}  // namespace

std::string HttpManager::LoggedBody(const std::string& body) {
  std::string error;
  std::optional<nlohmann::json> j = eng::ParseJson(body, &error);
  if (!j) return "(" + std::to_string(body.size()) + " bytes, not JSON)";
  MaskIds(*j);
  return j->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void HttpManager::UploadFailed(int32_t level, int32_t step) {
  std::optional<PendingUpload> kept = LoadPendingUpload();
  // The highest level is the progress; of equal ones the newer wins, except that a profile
  // change (step -1) keeps a move count already waiting (a resend carries the newest profile).
  if (kept && (kept->level > level || (kept->level == level && step == -1 && kept->step != -1))) return;
  StorePendingUpload({level, step});
}

void HttpManager::UploadTaken(int32_t level) {
  std::optional<PendingUpload> kept = LoadPendingUpload();
  if (kept && kept->level <= level) ClearPendingUpload();
}

void HttpManager::ResendPendingUpload(int32_t unlessLevelAtLeast) {
  if (resending_) return;
  const auto& player = GameModel::Instance().PlayerData;
  if (player.Id.empty()) return;
  std::optional<PendingUpload> kept = LoadPendingUpload();
  if (!kept || kept->level <= unlessLevelAtLeast) return;
  resending_ = true;
  Start(PutPlayerDataRoutine(player.Id, kept->level, player.NickName, player.UserIcon, kept->step, true));
}

// ---- routines ----

eng::Routine HttpManager::CreateAccountRoutine() {
  ++running_;
  std::string url = Url() + createAddress;
  eng::LogInfo("创建用户,url:" + url);
  const auto& player = GameModel::Instance().PlayerData;
  Data data;
  // The name the player already has (given at the first start, or chosen before the game first
  // reached the server); a record without one gets a numbered name.
  data.nickname = player.NickName.empty() ? RandomName() : player.NickName;
  data.level = player.CurrentLevel;
  data.region = "US";
  data.head = player.UserIcon;

  eng::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", kContentType}};
  request.body = data.ToJson();
  std::shared_ptr<Pending> pending = Send(std::move(request));
  co_await Answered(pending);
  --running_;

  const eng::HttpResponse r = pending->response;
  if (!r.transportOk || Refused("CreateAccount", r)) {
    if (!r.transportOk) eng::LogError(r.error);
    eng::LogInfo("创建用户失败");
    // No values: the screens waiting for an account (the ranking views) show the offline state.
    eng::EventBus::Instance().Send(EventId::CreateAccount, {});
    co_return;
  }
  LogAnswer("创建用户成功 ", r.body);
  if (!DeliverAnswer("CreateAccount", r, ParsePlayerDataJson, EventId::CreateAccount))
    eng::EventBus::Instance().Send(EventId::CreateAccount, {});
}

eng::Routine HttpManager::RequestPlayerDataRoutine(std::string userId) {
  ++running_;
  eng::LogInfo("Rank Url:" + Url() + requestRankAddress + ",X-Player:" + MaskId(userId));
  eng::HttpRequest request;
  request.method = "GET";
  request.url = Url() + requestRankAddress;
  request.headers = {{"X-Player", userId}};
  std::shared_ptr<Pending> pending = Send(std::move(request));
  co_await Answered(pending);
  --running_;

  const eng::HttpResponse r = pending->response;
  if (!r.transportOk || Refused("RequestPlayerData", r)) {
    if (!r.transportOk) eng::LogWarning(r.error);
    eng::EventBus::Instance().Send(EventId::UpdateRankData, {});
    co_return;
  }
  if (r.body.empty()) {
    eng::LogError("RequestPlayerData.error");
    // As without a connection: the ranking page stops waiting.
    eng::EventBus::Instance().Send(EventId::UpdateRankData, {});
    co_return;
  }
  LogAnswer("Rank Data: ", r.body);
  if (!DeliverAnswer("RequestPlayerData", r, ParsePlayerRankJson, EventId::UpdateRankData))
    eng::EventBus::Instance().Send(EventId::UpdateRankData, {});
}

eng::Routine HttpManager::PutPlayerDataRoutine(std::string userId, int32_t level, std::string nickName,
                                               int32_t head, int32_t step, bool resend) {
  ++running_;
  if (step == 0) step = 100;
  std::string body = BuildPutBody(level, head, step, nickName);
  eng::LogInfo(body);
  co_await eng::NextFrame{};

  eng::HttpRequest request;
  request.method = "PUT";
  request.url = Url() + createAddress;
  request.headers = {{"X-Player", userId}, {"Content-Type", kContentType}};
  request.body = body;
  std::shared_ptr<Pending> pending = Send(std::move(request));
  co_await Answered(pending);
  --running_;

  const eng::HttpResponse r = pending->response;
  if (resend) resending_ = false;
  if (!r.transportOk || Refused("PutPlayerData", r)) {
    if (!r.transportOk) eng::LogError(r.error);
    UploadFailed(level, step);
    // No values: the level ranking popup stops waiting (a resend of a kept upload says nothing:
    // the upload it goes before is still on its way).
    if (!resend) eng::EventBus::Instance().Send(EventId::UpdateLevelRankData, {});
    co_return;
  }
  UploadTaken(level);
  LogAnswer(" 更新用户数据：json = ", r.body);
  if (!DeliverAnswer("PutPlayerData", r, ParsePlayerLevelJson, EventId::UpdateLevelRankData) && !resend)
    eng::EventBus::Instance().Send(EventId::UpdateLevelRankData, {});
}

}  // namespace prismora
