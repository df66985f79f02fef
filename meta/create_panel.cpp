/*
 * Runs a level editor in which the editing methods share one path: save the old level with Push,
 * alter level_, then call Changed, which drops the shared code, starts a background check and
 * redraws. Update polls the search and hands a finished verdict to OnAnswer, which sets check_;
 * the status line and the Share button follow from that value. Undo restores a saved level instead
 * of pushing one. An unsolvable random deal loops from OnAnswer back into Changed with the next
 * seed, up to a fixed number of tries. OnOpen must bind the widgets before its first Changed,
 * because drawing works through the pointers found there.
 */
#include "meta/create_panel.h"

#include <algorithm>
#include <random>

#include "common/game_const.h"
#include "common/tube_geometry.h"
#include "core/collection_info.h"
#include "core/game_manager.h"
#include "core/game_panel.h"  // BoardLayout
#include "engine/app.h"
#include "engine/host.h"
#include "engine/log.h"
#include "meta/play_code_panel.h"  // CodeCheckBudget
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

constexpr eng::Color kOffTint = eng::Color::Rgb(0xA9AFB9, 0.75f);
constexpr float kPaletteBall = 96;
constexpr float kBallSize = 112;

// Null is accepted because Redraw passes lookups straight in, and a stepper may be absent from the
// layout.
void Enable(eng::Button* b, bool on) {
  if (!b) return;
  b->interactable = on;
  b->color = on ? eng::Color{} : kOffTint;
}

}  // namespace

CreatePanel::CreatePanel() : search_(CodeCheckBudget()) {}

CreatePanel::~CreatePanel() {
  // The hook's callback reads this panel, so it has to go before the panel does. app_ is compared
  // with the current app before it is used, since the app that took the hook may already be gone.
  if (hook_ && app_ && app_ == eng::App::Current()) app_->RemoveFrameHook(hook_);
}

// ---- opening ---------------------------------------------------------------------------------

void CreatePanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  Bind();
  // An empty start of 4 colours, height 4 and 6 tubes: 4 x 4 = 16 balls to place, with two tubes
  // more than the colours need.
  level_ = {};
  level_.colours = 4;
  level_.height = 4;
  level_.tubes.assign(6, {});
  undo_.clear();
  colour_ = 0;
  shared_.clear();
  if (eng::App* app = eng::App::Current()) {
    app_ = app;
    // The answer arrives from the worker on its own: keep frames coming while one is awaited.
    hook_ = app->AddFrameHook([] {}, [this] { return check_ == Check::Searching; });
  }
  Changed(false);
}

void CreatePanel::Bind() {
  Board = Find("Board");
  Palette = Find("Palette");
  StatusLine = FindAs<eng::Text>("Bottom/Status");
  CodeText = FindAs<eng::Text>("Bottom/Code");
  CopiedText = FindAs<eng::Text>("Bottom/Copied");
  ColoursValue = FindAs<eng::Text>("Settings/Colours/Value");
  TubesValue = FindAs<eng::Text>("Settings/Tubes/Value");
  HeightValue = FindAs<eng::Text>("Settings/Height/Value");
  ShareBtn = FindAs<eng::Button>("Bottom/Buttons/ShareBtn");
  UndoBtn = FindAs<eng::Button>("Bottom/Buttons/UndoBtn");
  if (!Board || !Palette || !StatusLine || !CodeText || !CopiedText || !ShareBtn || !UndoBtn)
    eng::LogError("CreatePanel: layout lacks Board, Palette or part of Bottom; the screen may not work");
  // Wires one button by its path. A missing button is logged and skipped, so the rest of the
  // screen still gets its listeners.
  auto click = [this](const char* path, std::function<void()> fn) {
    eng::Button* b = FindAs<eng::Button>(path);
    if (!b) {
      eng::LogError(std::string("CreatePanel: layout lacks ") + path);
      return;
    }
    b->AddListener([fn = std::move(fn)] {
      AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
      fn();
    });
  };
  click("Top/BackBtn", [this] { Close(); });
  // The steppers read the current value when tapped and may ask for one past the limit; the
  // setters clamp it, which turns such a tap into no change.
  click("Settings/Colours/Minus", [this] { SetColours(level_.colours - 1); });
  click("Settings/Colours/Plus", [this] { SetColours(level_.colours + 1); });
  click("Settings/Tubes/Minus", [this] { SetTubes(level_.tube_count() - 1); });
  click("Settings/Tubes/Plus", [this] { SetTubes(level_.tube_count() + 1); });
  click("Settings/Height/Minus", [this] { SetHeight(level_.height - 1); });
  click("Settings/Height/Plus", [this] { SetHeight(level_.height + 1); });
  click("Bottom/Buttons/UndoBtn", [this] { Undo(); });
  click("Bottom/Buttons/ClearBtn", [this] { Clear(); });
  // random_device returns an unsigned int, too narrow to fill a 64-bit seed. Multiplying the first
  // draw by a 64-bit constant widens it into the upper bits, and the second draw is added to it.
  click("Bottom/Buttons/RandomBtn", [this] { Deal(std::random_device{}() * 0x100000001B3ull + std::random_device{}()); });
  click("Bottom/Buttons/ShareBtn", [this] { Share(); });
  // BG and theme colour as the level screen wears them.
  const PlayerData& pd = GameModel::Instance().PlayerData;
  if (auto* bg = FindAs<eng::Image>("BG")) {
    const int serial = WornSerial(pd, CollectionButtonType::BG);
    // The sprite is replaced only when the load succeeds, so a missing picture leaves the one the
    // layout gave.
    if (auto s = loader().LoadSprite("BG", std::string(GameConst::ResBGName) + std::to_string(serial))) bg->SetSprite(s);
  }
  if (auto* colour = FindAs<eng::Image>("ColorBg"))
    colour->color = GameManager::Instance().ThemeColorFor(WornSerial(pd, CollectionButtonType::Theme));
}

void CreatePanel::OnClose() { search_.Cancel(); }

bool CreatePanel::OnBack() {
  Close();
  return true;
}

// ---- editing ---------------------------------------------------------------------------------

int CreatePanel::BallsOf(int colour) const {
  // Counted afresh from the tubes instead of kept as a tally, so undo, resizing and deals cannot
  // leave it out of date.
  int n = 0;
  for (const auto& t : level_.tubes) n += static_cast<int>(std::count(t.begin(), t.end(), colour));
  return n;
}

// Call this before altering level_, and after the tests for "nothing to do", or Undo gains steps
// that change nothing.
void CreatePanel::Push() {
  undo_.push_back(level_);
  // Every change is undoable; a long session keeps the last few hundred.
  if (undo_.size() > 500) undo_.erase(undo_.begin());
}

// The order matters: colours are clamped first because the lowest tube count, the balls to drop
// and the range of colour_ are all measured against them.
void CreatePanel::Fit() {
  level_.colours = std::clamp(level_.colours, kMinColours, kMaxColours);
  level_.height = std::clamp(level_.height, kMinHeight, kMaxHeight);
  // There are never fewer tubes than colours: 5 colours with 4 tubes become 5 tubes, the new one
  // empty.
  const int tubes = std::clamp(level_.tube_count(), level_.colours, kMaxTubes);
  level_.tubes.resize(tubes);
  for (auto& t : level_.tubes) {
    // Balls of removed colours leave and those above them slide down: with 3 colours left, a tube
    // 0, 3, 1 becomes 0, 1. Cutting to the height comes afterwards, so a ball that slid into range
    // is kept.
    t.erase(std::remove_if(t.begin(), t.end(), [this](int c) { return c >= level_.colours; }), t.end());
    // The back of the vector is the top of the tube, so shrinking it takes the top balls.
    if (static_cast<int>(t.size()) > level_.height) t.resize(level_.height);
  }
  colour_ = std::clamp(colour_, 0, level_.colours - 1);
}

void CreatePanel::SetColours(int n) {
  // Clamping before comparing makes a step past the limit equal to the present value, so it
  // neither adds an undo step nor restarts the check.
  n = std::clamp(n, kMinColours, kMaxColours);
  if (n == level_.colours) return;
  Push();
  level_.colours = n;
  // Going from 6 colours in 6 tubes to 7 colours adds a seventh, empty tube.
  if (level_.tube_count() < n) level_.tubes.resize(n);
  Fit();
  Changed(false);
}

void CreatePanel::SetTubes(int n) {
  n = std::clamp(n, level_.colours, kMaxTubes);
  if (n == level_.tube_count()) return;
  Push();
  // Tubes are cut from the end together with their balls, whose colours then count as missing
  // again.
  level_.tubes.resize(n);
  Fit();
  Changed(false);
}

void CreatePanel::SetHeight(int n) {
  n = std::clamp(n, kMinHeight, kMaxHeight);
  if (n == level_.height) return;
  Push();
  // The height is also the number of balls each colour needs. Raising it from 4 to 5 with 4
  // colours leaves a complete level 4 balls short.
  level_.height = n;
  Fit();
  Changed(false);
}

void CreatePanel::SelectColour(int c) {
  if (c < 0 || c >= level_.colours) return;
  // The selection is not part of the level, so there is no undo step and no new check; only the
  // palette is refreshed.
  colour_ = c;
  BuildPalette();
}

bool CreatePanel::TapTube(int t) {
  if (t < 0 || t >= level_.tube_count()) return false;
  // Both refusals come before Push, so a tap that places nothing leaves the history, the running
  // check and the shared code alone.
  if (static_cast<int>(level_.tubes[t].size()) >= level_.height) return false;
  if (BallsOf(colour_) >= level_.height) return false;
  Push();
  level_.tubes[t].push_back(colour_);
  // A colour with all its balls placed hands the palette on to the next one that needs some.
  if (BallsOf(colour_) >= level_.height)
    for (int k = 1; k < level_.colours; ++k) {
      // The search wraps round: from colour 3 of 4 it tries 0, 1, then 2. When no colour lacks
      // balls the selection stays where it is.
      const int c = (colour_ + k) % level_.colours;
      if (BallsOf(c) < level_.height) {
        colour_ = c;
        break;
      }
    }
  Changed(false);
  return true;
}

void CreatePanel::Undo() {
  if (undo_.empty()) return;
  level_ = undo_.back();
  undo_.pop_back();
  // The saved levels do not hold the selected colour. Going back from 6 colours to 4 with colour 5
  // selected, Fit moves the selection to 3.
  Fit();
  Changed(false);
}

void CreatePanel::Clear() {
  // An empty level is left alone, so repeated taps on Clear do not fill the history.
  if (level_.ball_count() == 0) return;
  Push();
  for (auto& t : level_.tubes) t.clear();
  colour_ = 0;
  Changed(false);
}

void CreatePanel::Deal(std::uint64_t seed) {
  // One Push covers the whole deal. The retries in OnAnswer replace the level without pushing, so
  // a single Undo returns to the level from before the deal.
  Push();
  redeals_ = 0;
  deal_seed_ = seed;
  level_ = puzzle::deal_code_level(level_.colours, level_.tube_count(), level_.height, seed);
  Changed(true);
}

// ---- the check -------------------------------------------------------------------------------

void CreatePanel::Changed(bool dealt) {
  // OnAnswer may replace the level only while this is true, so a level edited by hand, or brought
  // back by Undo, is never dealt over.
  fresh_deal_ = dealt;
  shared_.clear();
  // The check goes first because Redraw takes the status text and the Share button from check_.
  StartCheck();
  Redraw();
}

void CreatePanel::StartCheck() {
  // An empty result means the rules found no complaint. Only then is a board built and posted; a
  // level failing either step is reported as incomplete.
  if (puzzle::check_code_level(level_).empty()) {
    if (auto board = puzzle::code_level_board(level_)) {
      search_.Post(*board, -1);
      check_ = Check::Searching;
      return;
    }
  }
  // Without the cancel, the search for the previous level would go on working for a board no
  // longer on the screen.
  search_.Cancel();
  check_ = Check::Incomplete;
}

void CreatePanel::OnAnswer(const puzzle::HintAnswer& a) {
  switch (a.verdict) {
    case puzzle::HintVerdict::Solvable:
      moves_ = a.moves;
      // Zero moves gets its own state, which keeps Share closed, as that accepts only Solvable.
      check_ = a.moves == 0 ? Check::Sorted : Check::Solvable;
      break;
    case puzzle::HintVerdict::DeadEnd:
      check_ = Check::Unsolvable;
      // A random deal should be a solvable one: deal again from the next seed.
      if (fresh_deal_ && redeals_ < kMaxRedeals) {
        // From seed 100 the retries use 101, 102 and so on up to 120. If that deal fails too, it
        // stays on the screen as unsolvable.
        ++redeals_;
        ++deal_seed_;
        level_ = puzzle::deal_code_level(level_.colours, level_.tube_count(), level_.height, deal_seed_);
        const int tries = redeals_;
        // This posts the new board and redraws, so the return skips the Redraw below. The next
        // verdict arrives through a later Update, not by recursion.
        Changed(true);
        redeals_ = tries;
        return;
      }
      break;
    default:
      // Any verdict other than the two above, such as a search that ran out of budget, ends here.
      check_ = Check::TooLarge;
      break;
  }
  Redraw();
}

std::string CreatePanel::StatusText() const {
  switch (check_) {
    case Check::Incomplete: {
      int missing = 0;
      // With height 4 and colours holding 4, 3 and 2 balls this adds 0 + 1 + 2 = 3. The max keeps
      // a surplus in one colour from hiding a lack in another.
      for (int c = 0; c < level_.colours; ++c) missing += std::max(0, level_.height - BallsOf(c));
      return "Place " + std::to_string(missing) + (missing == 1 ? " more ball" : " more balls");
    }
    case Check::Searching: return kSearchingText;
    case Check::Solvable: return "Solvable in " + std::to_string(moves_) + (moves_ == 1 ? " move" : " moves");
    case Check::Unsolvable: return kUnsolvableText;
    case Check::TooLarge: return kTooLargeText;
    case Check::Sorted: return kSortedText;
  }
  return {};
}

void CreatePanel::Share() {
  // Tested here as well as on the button, since Share is public and can be called directly.
  if (check_ != Check::Solvable) return;
  std::string error;
  std::optional<std::string> code = puzzle::encode_level_code(level_, &error);
  if (!code) {
    eng::LogError("CreatePanel: the level cannot be written as a code: " + error);
    return;
  }
  // Stored before the clipboard is tried: if copying fails, the code is still shown for the player
  // to write down.
  shared_ = *code;
  const bool copied = eng::SetClipboardText(shared_, &error);
  if (!copied) eng::LogWarning("CreatePanel: the code was not copied to the clipboard: " + error);
  // Redraw makes the code and the message line visible but does not choose the message, which is
  // set just after.
  Redraw();
  if (CopiedText) CopiedText->SetText(copied ? kCopiedText : kNotCopiedText);
}

void CreatePanel::Update(float) {
  if (check_ == Check::Searching)
    if (std::optional<puzzle::HintAnswer> a = search_.Take()) OnAnswer(*a);
  if (eng::App* app = eng::App::Current()) {
    const eng::Vec2 canvas = app->canvas_size();
    if (canvas.x != laid_out_canvas_.x || canvas.y != laid_out_canvas_.y) BuildBoard();  // a new window size
  }
}

// ---- drawing ---------------------------------------------------------------------------------

void CreatePanel::Redraw() {
  if (ColoursValue) ColoursValue->SetText(std::to_string(level_.colours));
  if (TubesValue) TubesValue->SetText(std::to_string(level_.tube_count()));
  if (HeightValue) HeightValue->SetText(std::to_string(level_.height));
  Enable(FindAs<eng::Button>("Settings/Colours/Minus"), level_.colours > kMinColours);
  Enable(FindAs<eng::Button>("Settings/Colours/Plus"), level_.colours < kMaxColours);
  // The lower limit for tubes moves with the number of colours, so changing the colours can switch
  // this button too.
  Enable(FindAs<eng::Button>("Settings/Tubes/Minus"), level_.tube_count() > level_.colours);
  Enable(FindAs<eng::Button>("Settings/Tubes/Plus"), level_.tube_count() < kMaxTubes);
  Enable(FindAs<eng::Button>("Settings/Height/Minus"), level_.height > kMinHeight);
  Enable(FindAs<eng::Button>("Settings/Height/Plus"), level_.height < kMaxHeight);
  Enable(UndoBtn, !undo_.empty());
  Enable(ShareBtn, check_ == Check::Solvable);
  if (StatusLine) StatusLine->SetText(StatusText());
  if (CodeText) {
    CodeText->SetText(shared_);
    CodeText->SetActive(!shared_.empty());
  }
  if (CopiedText) CopiedText->SetActive(!shared_.empty());
  BuildPalette();
  BuildBoard();
}

void CreatePanel::BuildPalette() {
  if (!Palette) return;
  GameManager& gm = GameManager::Instance();
  // Up to 7 colours sit 130 apart with balls of 96. With 12 the pitch is 1000 / 12 = 83.3 and the
  // balls shrink to 75.3, so that the row still fits.
  const float pitch = std::min(130.f, 1000.f / static_cast<float>(level_.colours));
  const float size = std::min(kPaletteBall, pitch - 8);
  // The buttons stay while the number of colours does (a focus on one of them stays too).
  auto* ring = Palette->FindAs<eng::Image>("Ring");
  // The ring is a child as well, hence the + 1. Size and place of the balls depend only on the
  // number of colours, so kept buttons need no new layout.
  if (!ring || Palette->child_count() != level_.colours + 1) {
    Palette->DestroyChildren();
    ring = Palette->Add<eng::Image>("Ring");
    ring->SetSprite(loader().LoadSprite("UI", "cell_bg"));
    for (int c = 0; c < level_.colours; ++c) {
      auto* ball = Palette->Add<eng::Button>(std::to_string(c));
      ball->SetSprite(gm.NormalImagePallet[c]);
      ball->size = {size, size};
      // Centres the row: 4 colours give factors -1.5, -0.5, 0.5 and 1.5, that is x = -195, -65, 65
      // and 195.
      ball->position = {(static_cast<float>(c) - (level_.colours - 1) / 2.f) * pitch, 12};
      // The tap leads back into BuildPalette while this listener runs. The number of colours has
      // not changed by then, so the button is not destroyed during its own click.
      ball->AddListener([this, c] {
        AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
        SelectColour(c);
      });
      auto* left = ball->Add<eng::Text>("Left");
      left->font_size = 28;
      left->bold = true;
      left->size = {size + 20, 36};
      left->position = {0, -size / 2 - 22};
    }
  }
  // Done on each call, because the selection can move while the buttons stay.
  ring->size = {size + 24, size + 24};
  ring->position = {(static_cast<float>(colour_) - (level_.colours - 1) / 2.f) * pitch, 12};
  for (int c = 0; c < level_.colours; ++c)
    if (auto* left = Palette->FindAs<eng::Text>(std::to_string(c) + "/Left"))
      left->SetText(std::to_string(std::max(0, level_.height - BallsOf(c))));
}

void CreatePanel::BuildBoard() {
  if (!Board) return;
  eng::Vec2 canvas{};
  if (eng::App* app = eng::App::Current()) canvas = app->canvas_size();
  const int n = level_.tube_count();
  // The tube buttons stay while their number, height and the window do; only balls change.
  const bool keep = Board->child_count() == n && built_height_ == level_.height && canvas.x == laid_out_canvas_.x &&
                    canvas.y == laid_out_canvas_.y;
  // keep compares against the old values, so these two may be stored only after it. Update reads
  // the stored size too, which makes a resize cause one rebuild and not one per frame.
  laid_out_canvas_ = canvas;
  built_height_ = level_.height;
  if (!keep) {
    Board->DestroyChildren();
    // The margins have to be applied before the size is read, as the layout is computed from what
    // they leave.
    Board->Stretch(kSideMargin, kBottomReserve, kSideMargin, kTopReserve);
    const eng::Vec2 area = Board->RectSize();
    // One row or two, whichever shows the tubes larger (tall tubes on a short screen: one row).
    const BoardLayout one = BoardLayout::Compute(n, level_.height, false, 1.f, area.x, area.y);
    const BoardLayout two = BoardLayout::Compute(n, level_.height, n > 1, 1.f, area.x, area.y);
    // On equal scales the single row wins. With one tube both layouts are the same.
    const BoardLayout& layout = two.scale > one.scale ? two : one;
    const int serial = WornSerial(GameModel::Instance().PlayerData, CollectionButtonType::Tube);
    const std::string cap = "tube" + std::to_string(level_.height);
    eng::SpriteRef tubeSprite = loader().LoadSprite(std::string(GameConst::ResTubeName) + std::to_string(serial), cap);
    // When the worn tube has no picture for this height, tube set 1 stands in.
    if (!tubeSprite) tubeSprite = loader().LoadSprite(std::string(GameConst::ResTubeName) + "1", cap);
    for (int t = 0; t < n; ++t) {
      // With 7 tubes and topCount 4, tubes 0 to 3 use rowBottom[0] and tubes 4 to 6 use
      // rowBottom[1].
      const bool first = !layout.twoRows || t < layout.topCount;
      auto* tube = Board->Add<eng::Button>(std::to_string(t));
      tube->SetSprite(tubeSprite);
      tube->SetAnchor({0, 0});
      // The pivot is the middle of the foot, so position is where the tube stands and scaling does
      // not lift it.
      tube->pivot = {0.5f, 0};
      tube->size = {static_cast<float>(tube_geometry::kImageWidth),
                    static_cast<float>(tube_geometry::ImageHeight(level_.height))};
      tube->position = {layout.tubeX[t], layout.rowBottom[first ? 0 : 1]};
      tube->scale = {layout.scale, layout.scale};
      tube->AddListener([this, t] {
        if (TapTube(t)) AudioManager::Instance().PlaySound(AudioConst::BallDown);
      });
    }
  }
  GameManager& gm = GameManager::Instance();
  for (int t = 0; t < n; ++t) {
    // Children are looked up by index, so the board may hold nothing but the tubes, in their
    // order.
    eng::Node* tube = Board->child(t);
    tube->DestroyChildren();
    const auto& balls = level_.tubes[t];
    for (std::size_t k = 0; k < balls.size(); ++k) {
      auto* ball = tube->Add<eng::Image>(std::to_string(k));
      ball->SetSprite(gm.NormalImagePallet[balls[k]]);
      ball->SetAnchor({0.5f, 0});
      ball->size = {kBallSize, kBallSize};
      // Ball 0 is the lowest and each next one sits a slot pitch higher. Being children of the
      // tube, the balls take on its scale and need none of their own.
      ball->position = {0, static_cast<float>(tube_geometry::kSlotBase + tube_geometry::kSlotPitch * static_cast<int>(k))};
    }
  }
}

}  // namespace prismora
