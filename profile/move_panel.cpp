/*
 * Flies coin images from one widget to another and counts a balance label up to its new total.
 * OpenCoinFlight opens the panel, OnOpen finds the pool and both ends, and the Flight routine
 * launches a coin every 0.15 seconds. A coin comes from MoveStarPool, moves under the end widget's
 * parent while it flies, and is handed back after landing. Widgets can vanish during the waits, so
 * delayed code checks owner tokens or fetches its target again. The count-up is started separately
 * and shares no state with the flight.
 */
#include "profile/move_panel.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/template.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"

namespace prismora {

namespace {

std::mt19937& Rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

int RandomInt(int lo, int hi) {  // inclusive
  return std::uniform_int_distribution<int>(lo, hi)(Rng());
}

}  // namespace

// ---------------------------------------------------------------------------- MoveStarPool

MoveStarPool::~MoveStarPool() {
  // Coins still flying live under another screen's node: they go with the pool.
  for (auto& m : made_)
    if (!m.token.expired() && m.coin->parent() != this) m.coin->Destroy();
}

eng::Image* MoveStarPool::moveCoin() { return dynamic_cast<eng::Image*>(Find("MoveCoin")); }

eng::Image* MoveStarPool::GetMoveObj() {
  eng::Image* coin = nullptr;
  // Takes the coin returned longest ago and skips null entries; a new copy is made only when none
  // is left.
  while (!pools.empty() && !coin) {
    coin = pools.front();
    pools.erase(pools.begin());
  }
  if (!coin) {
    eng::Image* tmpl = moveCoin();
    if (!tmpl) {
      eng::LogError("MovePanel: the coin template MoveCoin is missing");
      return nullptr;
    }
    auto copy = std::make_unique<eng::Image>("MoveCoin" + std::to_string(++copies_));
    // Properties are copied one by one, so one that is not listed here keeps its default on the
    // copies instead of following the template.
    copy->SetSprite(tmpl->sprite());
    copy->size = tmpl->size;
    copy->color = tmpl->color;
    copy->pivot = tmpl->pivot;
    copy->anchor_min = tmpl->anchor_min;
    copy->anchor_max = tmpl->anchor_max;
    copy->draw_plain_rect = tmpl->draw_plain_rect;
    coin = static_cast<eng::Image*>(AddChild(std::move(copy)));
    // The token lets the destructor recognise a coin that was already destroyed along with another
    // screen's node.
    made_.push_back({coin, coin->token()});
  }
  coin->SetActive(true);
  return coin;
}

// A coin must come back once per flight: a second return would list it twice in pools and hand it
// to two flights at the same time.
void MoveStarPool::ReturnMoveStar(eng::Image* coin) {
  if (!coin) return;
  coin->scale = {1, 1};
  coin->SetActive(false);
  // Reparenting comes before the position reset, because the local position is measured from the
  // new parent.
  if (coin->parent() != this) coin->SetParent(this, false);
  coin->SetLocalPosition({0, 0});
  pools.push_back(coin);
}

void RegisterMovePanelNodeTypes() {
  eng::RegisterNodeType("movestarpool", [](const std::string& name) { return std::make_unique<MoveStarPool>(name); });
}

namespace {
[[maybe_unused]] const bool kPoolRegistered = (RegisterMovePanelNodeTypes(), true);
}

// ---------------------------------------------------------------------------- MovePanel

void MovePanel::SeedForTests(uint32_t seed) { Rng().seed(seed); }

void MovePanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  data_ = std::dynamic_pointer_cast<MovePanelData>(data);
  // Missing data or data of another type becomes a default object, so data_ can be used without a
  // null check from here on.
  if (!data_) data_ = std::make_shared<MovePanelData>();
  MoveStarParent = FindAs<MoveStarPool>("MoveStarParent");
  eng::Node* start = data_->StartObj.get();
  eng::Node* end = data_->EndObj.get();
  if (!MoveStarParent || !start || !end || !end->parent()) {
    eng::LogWarning("MovePanel: nothing to fly (pool, start or end widget missing); closing");
    eng::Delay(this, 0.f, [this] { Close(); });
    return;
  }
  // Coins fly as children of the end widget's parent, so the start is converted to that space. It
  // is taken once; the start widget moving later does not shift it.
  eng::Vec2 startLocal = end->parent()->WorldToLocal(start->WorldPosition());
  eng::StartRoutine(this, Flight(startLocal));
}

void MovePanel::LaunchCoin(int i, eng::Vec2 start, eng::Node* endParent, eng::Vec2 endLocal) {
  eng::Image* coin = MoveStarParent->GetMoveObj();
  if (!coin) return;
  coin->SetParent(endParent, false);
  coin->SetAsLastSibling();
  coin->SetLocalPosition(start);
  // Scatters the coin by -20..19 across and -100..-50 in y: a start at (300, 400) bursts to x
  // 280..319, y 300..350.
  eng::Vec2 burst{start.x + static_cast<float>(RandomInt(-20, 19)), start.y + static_cast<float>(RandomInt(-100, -50))};
  std::vector<eng::Vec2> path{start, endLocal};
  MoveStarPool* pool = MoveStarParent;
  eng::OwnerToken poolToken = pool->token();
  auto seq = eng::Sequence(coin);
  seq.Append(eng::LocalMove(coin, burst, 0.15f).SetEase(eng::Ease::OutBack));
  // Later coins wait less: coin 0 holds 0.8 s, coin 3 0.5 s, coin 8 and beyond not at all. With
  // launches 0.15 s apart, the first nine leave for the target about 0.05 s apart.
  seq.AppendInterval(std::max(0.f, 0.8f - 0.1f * static_cast<float>(i)));
  seq.Append(eng::LocalMovePath(coin, path, 0.8f, eng::PathType::CatmullRom, 10).OnComplete([coin, pool, poolToken] {
    AudioManager::Instance().PlaySound(AudioConst::Coin);
    // The coin goes back only when the punch ends, since returning it hides it and resets its
    // scale. The pool may be gone by then, hence the token.
    eng::PunchScale(coin, {1.2f, 1.2f}, 0.2f, 10, 1.f).OnComplete([coin, pool, poolToken] {
      if (!poolToken.expired()) pool->ReturnMoveStar(coin);
    });
  }));
}

// The start is passed by value because the coroutine outlives the call that started it.
eng::Routine MovePanel::Flight(eng::Vec2 start) {
  for (int i = 0; i < data_->flyCount; ++i) {
    // Fetched again for each coin, as the widget may have disappeared during the wait before.
    eng::Node* end = data_->EndObj.get();
    if (!end || !end->parent()) {
      eng::LogWarning("MovePanel: the end widget is gone; closing");
      Close();
      co_return;
    }
    // Land on the balance's coin icon when it has one, so the number stays readable.
    eng::Vec2 endLocal = end->LocalPosition();
    if (eng::Node* icon = end->Find("CoinIcon")) endLocal = end->parent()->WorldToLocal(icon->WorldPosition());
    LaunchCoin(i, start, end->parent(), endLocal);
    co_await eng::WaitSeconds(0.15f);
  }
  // A coin needs about 0.15 + 0.8 + 0.8 + 0.2 = 1.95 s at most, so the last one is back in the
  // pool before the panel closes.
  co_await eng::WaitSeconds(5.f);
  Close();
}

MovePanel* OpenCoinFlight(eng::Node* start, eng::Node* end, int32_t flyCount) {
  eng::PanelManager* pm = eng::PanelManager::Current();
  if (!pm) {
    eng::LogError("coin flight: no panel manager");
    return nullptr;
  }
  return pm->Open<MovePanel>(std::make_shared<MovePanelData>(start, end, flyCount), eng::PanelLayer::Popup, true);
}

// ---------------------------------------------------------------------------- count-up

int32_t ShownCoins(const eng::Text* label, int32_t fallback) {
  if (!label) return fallback;
  const std::string& t = label->text();
  int32_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text has to be one number that fits: "1200" is read as 1200, while "1,200", an empty
  // label or an overflowing value gives the fallback.
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return fallback;
  return v;
}

void StartCoinCountUp(eng::Node* owner, eng::Text* label, int32_t finalCoins) {
  if (!owner || !label) return;
  // Read before the delay, so the count starts from the balance shown at the time of the call. An
  // unreadable label yields finalCoins, which makes the gain 0 and sets the text directly.
  int32_t shown = ShownCoins(label, finalCoins);
  eng::OwnerToken labelToken = label->token();
  eng::Delay(owner, 1.f, [owner, label, labelToken, shown, finalCoins] {
    if (labelToken.expired()) return;
    int64_t gain = static_cast<int64_t>(finalCoins) - shown;
    // From 100 to 125 the step is 2: twelve ticks reach 124 and the thirteenth is capped at 125. A
    // gain of 9 or less would give a step of 0 and never arrive, so it is handled apart.
    int64_t step = gain / 10;
    if (gain <= 9) {
      // Too small to count up in tenths (or a loss): show the balance as it is.
      label->SetText(std::to_string(finalCoins));
      return;
    }
    auto current = std::make_shared<int64_t>(shown);
    // The handle exists before the timer so that the callback can hold it and cancel its own
    // repeat, which otherwise has no end.
    auto handle = std::make_shared<eng::TimerHandle>();
    *handle = eng::Repeat(owner, 0.1f, -1, [label, labelToken, current, step, finalCoins, handle] {
      if (labelToken.expired()) {
        handle->Cancel();
        return;
      }
      *current = std::min<int64_t>(*current + step, finalCoins);
      label->SetText(std::to_string(*current));
      if (*current >= finalCoins) handle->Cancel();
    });
  });
}

}  // namespace prismora
