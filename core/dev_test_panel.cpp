/*
 * Adds developer controls to the level screen for adding chest progress, jumping between levels,
 * forcing a win and generating a level. Attaching moves two groups of widgets from a template onto
 * the screen and hooks their buttons. Each action parses its text inputs and checks its
 * preconditions before touching the player record or the level data. Actions that swap or rewrite
 * the current level then rebuild the board, while a special level is started through the game
 * manager.
 */
#include "core/dev_test_panel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/bottle_controller.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "core/game_start.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "profile/game_model.h"
#include "profile/level_generator.h"

namespace prismora {

namespace {

PlayerData& Record() { return GameModel::Instance().PlayerData; }

int LevelCount() { return static_cast<int>(LoadTable::Instance().levels.size()); }

// A missing input counts as blank, so an action guarded by this test skips that input without
// logging an error.
bool Empty(const eng::InputField* f) { return !f || f->text().empty(); }

// Moves the template group `name` onto the screen: into the screen's own node of that name when
// the layout has one (which then takes the template's rect), else as a new child of the root.
eng::Node* PlaceGroup(GamePanel& panel, eng::Node& tree, const char* name) {
  eng::Node* mine = tree.Find(name);
  if (!mine) {
    eng::LogError(std::string("DevTools layout: group ") + name + " is missing");
    return nullptr;
  }
  eng::Node* target = nullptr;
  for (const auto& c : panel.children())
    if (c->name() == name) target = c.get();
  if (!target) {
    // Detaching hands ownership to the panel; the rest of the template tree is destroyed when
    // Attach returns, and the group would go with it.
    eng::NodePtr own = mine->Detach();
    return panel.AddChild(std::move(own));
  }
  target->anchor_min = mine->anchor_min;
  target->anchor_max = mine->anchor_max;
  target->pivot = mine->pivot;
  target->position = mine->position;
  target->size = mine->size;
  std::vector<eng::Node*> kids;
  // The child pointers are copied first because SetParent removes each one from the list being
  // walked.
  for (const auto& c : mine->children()) kids.push_back(c.get());
  for (eng::Node* k : kids) k->SetParent(target, false);
  return target;
}

}  // namespace

// ---- attaching ---------------------------------------------------------------------------------

DevTestPanel* DevTestPanel::Attach(GamePanel& panel) {
  // Outside debug mode there are no controls, so callers must accept null.
  if (!GameStart::Instance().isDebug) return nullptr;
  // A second call returns the node already attached, which keeps the button listeners from being
  // added twice.
  for (const auto& c : panel.children())
    if (auto* existing = dynamic_cast<DevTestPanel*>(c.get())) return existing;
  std::unique_ptr<eng::Node> tree = panel.loader().Instantiate(kTemplate);
  if (!tree) {
    eng::LogError("DevTestPanel: template DevTools could not be loaded; no developer controls");
    return nullptr;
  }
  // Either group may come back null after a logged error; the code below still attaches the node
  // and Bind skips what is absent.
  eng::Node* jump = PlaceGroup(panel, *tree, "JumpLevel");
  eng::Node* test = PlaceGroup(panel, *tree, "Test");
  // The level screen shows and hides the groups through these fields.
  if (!panel.JumpLevel) panel.JumpLevel = jump;
  // A group the screen already knows is kept, while this node's own fields always refer to the
  // groups placed here.
  if (!panel.Test) panel.Test = test;
  auto* dev = panel.Add<DevTestPanel>(panel);
  dev->JumpLevel = jump;
  dev->Test = test;
  dev->Bind();
  return dev;
}

DevTestPanel::DevTestPanel(GamePanel& panel) : eng::Node(kNodeName), panel_(&panel) { size = {0, 0}; }

void DevTestPanel::Bind() {
  // Searches JumpLevel first, then Test, and keeps the first node that really is an input field. A
  // node of the right name but another type does not end the search. A failed search is logged
  // once and leaves the field null, which Empty and ReadInt both handle.
  auto field = [this](const char* name) -> eng::InputField* {
    eng::InputField* f = nullptr;
    for (eng::Node* group : {JumpLevel, Test})
      if (group && !f)
        if (eng::Node* n = group->FindDeep(name)) f = dynamic_cast<eng::InputField*>(n);
    if (!f) eng::LogError(std::string("DevTools layout: input ") + name + " is missing");
    return f;
  };
  Input_TEST = field("Input_TEST");
  Input_LevelID = field("Input_LevelID");
  InputBottles = field("InputBottles");
  InputBottleHeight = field("InputBottleHeight");
  InputA_DoubleSame = field("InputA_DoubleSame");
  InputA_TripleSame = field("InputA_TripleSame");
  InputA_AA = field("InputA_AA");
  InputD_StifleCount = field("InputD_StifleCount");
  InputD_SameColor = field("InputD_SameColor");
  InputD_SameCount = field("InputD_SameCount");
  InputD_LevelType = field("InputD_LevelType");
  InputA_ABSameColorCount = field("InputA_ABSameColorCount");
  InputD_TripleSameColorCount = field("InputD_TripleSameColorCount");
  if (JumpLevel) {
    TestBtn = JumpLevel->FindAs<eng::Button>("TestBtn");
    TestWinBtn = JumpLevel->FindAs<eng::Button>("TestWinBtn");
    JumpBtn = JumpLevel->FindAs<eng::Button>("JumpBtn");
    JumpSPBtn = JumpLevel->FindAs<eng::Button>("JumpSPBtn");
    GenBtn = JumpLevel->FindAs<eng::Button>("GenBtn");
  }
  // Both groups have a button named TestBtn. This one is looked up at any depth inside Test, and
  // both run TestLevel.
  if (Test) GenTestBtn = dynamic_cast<eng::Button*>(Test->FindDeep("TestBtn"));
  if (TestBtn) TestBtn->AddListener([this] { TestLevel(); });
  if (GenTestBtn) GenTestBtn->AddListener([this] { TestLevel(); });
  if (TestWinBtn) TestWinBtn->AddListener([this] { TestWinLevel(); });
  if (JumpBtn) JumpBtn->AddListener([this] { JumpBtnClick(); });
  if (JumpSPBtn) JumpSPBtn->AddListener([this] { JumpSPBtnClick(); });
  if (GenBtn) GenBtn->AddListener([this] { ToggleTest(); });
}

// ---- parsing -----------------------------------------------------------------------------------

std::optional<int32_t> DevTestPanel::ParseInt(std::string_view text) {
  // The cast matters because std::isspace is undefined for negative char values, which non-ASCII
  // text can produce.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // std::from_chars rejects a leading plus, so it is removed by hand. The digit check that follows
  // keeps "+-5" from being read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed: "3000000000" fails with a range error, while "12x" parses as 12 but
  // stops before the end of the text.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// An absent field and unreadable text both end as an empty optional with a logged reason, so
// callers only need to return.
std::optional<int32_t> DevTestPanel::ReadInt(eng::InputField* field, const char* fieldName,
                                             const char* action) const {
  if (!field) {
    eng::LogError(std::string(action) + ": " + fieldName + " is missing; nothing changed");
    return std::nullopt;
  }
  std::optional<int32_t> v = ParseInt(field->text());
  if (!v)
    eng::LogError(std::string(action) + ": parse error: " + fieldName + " \"" + field->text() +
                  "\" is not a whole number; nothing changed");
  return v;
}

bool DevTestPanel::HasLevelRecord(const char* action) const {
  // A null level record marks a daily level. Callers that replace or dereference the record go
  // through this check first.
  if (GameManager::Instance().mCurrentLevelData) return true;
  eng::LogWarning(std::string(action) + ": a daily level is being played; nothing to change");
  return false;
}

// ---- the actions -------------------------------------------------------------------------------

void DevTestPanel::Rebuild() {
  GameManager& gm = GameManager::Instance();
  // A new board of the same attempt: the counters stay, the history and selection start afresh,
  // and a win of the previous board must not keep this one from being won.
  gm.BuildGame(true);
  gm.isWin = false;
  gm.gamePause = false;
  // Comes last so that the screen is refreshed from the new board and the cleared flags.
  panel_->RefreshLevel();
}

// The inputs are tried in a fixed order and the first filled one decides: with Input_TEST filled,
// the level number is ignored. A value that fails to parse ends the action instead of falling
// through to the next step.
void DevTestPanel::TestLevel() {
  // 1. Level chest progress.
  if (!Empty(Input_TEST)) {
    std::optional<int32_t> v = ReadInt(Input_TEST, "Input_TEST", "TestLevel");
    if (!v) return;
    // The sum is made in 64 bits so that it can be range checked: 2147483647 + 1 is held exactly
    // and refused, where 32-bit addition would overflow. Negative input lowers the progress.
    const int64_t sum = static_cast<int64_t>(Record().WinCoinSlider) + *v;
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min()) {
      eng::LogError("TestLevel: WinCoinSlider + " + std::to_string(*v) + " is out of range; nothing changed");
      return;
    }
    GameModel::Instance().Commit([sum](PlayerData& pd) { pd.WinCoinSlider = static_cast<int32_t>(sum); });
    eng::LogInfo("WinCoinSlider SUCCESS:" + std::to_string(*v));
    return;
  }
  // 2. A numbered level by its number.
  if (!Empty(Input_LevelID)) {
    std::optional<int32_t> k = ReadInt(Input_LevelID, "Input_LevelID", "TestLevel");
    if (!k) return;
    // With 100 levels, 100 is looked up in the table and 101 goes on to the generator. A number
    // within the limit that has no entry stops with an error.
    if (*k <= LevelCount()) {
      if (!HasLevelRecord("TestLevel")) return;
      std::shared_ptr<LevelData> rec = LoadTable::Instance().Level(*k);
      if (!rec) {
        eng::LogError("TestLevel: level " + std::to_string(*k) + " is not in the table; nothing changed");
        return;
      }
      GameManager& gm = GameManager::Instance();
      Record().CurrentLevel = *k;
      gm.mCurrentLevelData = rec;
      Rebuild();
      return;
    }
    // Beyond the table: on to the generator.
  }
  // 3. A generated level.
  GenerateLevel();
}

// Reads all parameters first and stops at the first bad one, so a refused form logs a single parse
// error and leaves the level untouched. The generated rows then overwrite the current level
// record, and the board is rebuilt from it.
void DevTestPanel::GenerateLevel() {
  const char* act = "TestLevel";
  auto bottles = ReadInt(InputBottles, "InputBottles", act);
  if (!bottles) return;
  auto doubleSame = ReadInt(InputA_DoubleSame, "InputA_DoubleSame", act);
  if (!doubleSame) return;
  auto tripleSame = ReadInt(InputA_TripleSame, "InputA_TripleSame", act);
  if (!tripleSame) return;
  auto aa = ReadInt(InputA_AA, "InputA_AA", act);
  if (!aa) return;
  auto stifle = ReadInt(InputD_StifleCount, "InputD_StifleCount", act);
  if (!stifle) return;
  auto sameColor = ReadInt(InputD_SameColor, "InputD_SameColor", act);
  if (!sameColor) return;
  auto sameCount = ReadInt(InputD_SameCount, "InputD_SameCount", act);
  if (!sameCount) return;
  auto levelType = ReadInt(InputD_LevelType, "InputD_LevelType", act);
  if (!levelType) return;
  // Only this input may be left blank; the zero is written into the field itself, so it also shows
  // on the form.
  if (InputA_ABSameColorCount && InputA_ABSameColorCount->text().empty()) InputA_ABSameColorCount->SetText("0");
  auto abSame = ReadInt(InputA_ABSameColorCount, "InputA_ABSameColorCount", act);
  if (!abSame) return;
  auto tripleColor = ReadInt(InputD_TripleSameColorCount, "InputD_TripleSameColorCount", act);
  if (!tripleColor) return;
  // Guarantees the non-null record that is dereferenced further down.
  if (!HasLevelRecord(act)) return;

  const std::string heightText = InputBottleHeight ? InputBottleHeight->text() : std::string();
  // Height is the one lenient input: exactly "5" to "8" are taken, and anything else, such as a
  // blank, "9" or " 6", means 4 without an error.
  int h = 4;
  if (heightText == "5" || heightText == "6" || heightText == "7" || heightText == "8") h = heightText[0] - '0';
  GlintLevelGenerator& gen = GlintLevelGenerator::Instance();
  // Heights above 4 use the other generator call, which receives the height but not abSame or
  // tripleColor, though both must still parse. For sameColor only the value 1 means true; 2 counts
  // as false.
  std::optional<GlintLevelGenerator::Layers> rows =
      h > 4 ? gen.GenerateGlintHighLevel(*bottles, *doubleSame, *tripleSame, *aa, *stifle, *sameColor == 1,
                                         *sameCount, h, 0)
            : gen.GenerateGlintLevel(*bottles, *doubleSame, *tripleSame, *aa, *stifle, *sameColor == 1,
                                     *sameCount, *abSame, *tripleColor);
  // Refused parameters keep the level as it is (its height included).
  if (!rows || rows->empty() || rows->front().empty()) {
    eng::LogWarning("TestLevel: the generator made no level; the current level is kept");
    return;
  }
  GameManager& gm = GameManager::Instance();
  LevelData& rec = *gm.mCurrentLevelData;  // changed in place: the table entry holds it until restart
  rec.BottleHeight = h;
  rec.Id = 0;
  rec.LevelType = *levelType;
  // Two bottles are added to the width of the first row, so 7 entries give 9 bottles. This must be
  // computed before the rows are moved away in the next statement.
  rec.BottleCount = static_cast<int>(rows->front().size()) + 2;
  rec.Rows = std::move(*rows);
  Rebuild();
  if (Test) Test->SetActive(false);  // show the new board
}

void DevTestPanel::TestWinLevel() {
  GameManager& gm = GameManager::Instance();
  // Stops a second press from running GameWin again for a board that is already won.
  if (gm.isWin) {
    eng::LogWarning("TestWinLevel: the level is already won");
    return;
  }
  // The step count is set before the win is declared, so GameWin runs with 100 steps whatever was
  // really played.
  gm.game.set_steps(100);
  gm.GameWin();
}

void DevTestPanel::JumpBtnClick() {
  if (!HasLevelRecord("JumpBtnClick")) return;
  PlayerData& pd = Record();
  // The next number comes from the player record, not from the level on the board. It is stored
  // only after the lookup succeeds, so pressing the button at the end of the table leaves the
  // record and the board alone.
  const int next = pd.CurrentLevel + 1;
  std::shared_ptr<LevelData> rec = LoadTable::Instance().Level(next);
  if (!rec) {
    eng::LogWarning("JumpBtnClick: level " + std::to_string(next) + " is not in the table (" +
                    std::to_string(LevelCount()) + " levels); nothing changed");
    return;
  }
  GameManager& gm = GameManager::Instance();
  pd.CurrentLevel = next;
  gm.mCurrentLevelData = rec;
  Rebuild();  // the finished-tube rule follows the new board's height
}

void DevTestPanel::JumpSPBtnClick() {
  if (Empty(Input_LevelID)) return;
  std::optional<int32_t> s = ReadInt(Input_LevelID, "Input_LevelID", "JumpSPBtnClick");
  if (!s) return;
  // The sign test is needed besides the remainder, since 0 and -5 also divide evenly by 5. With
  // 100 levels, 5 and 100 pass while 7 and 105 are refused.
  if (*s <= 0 || *s % 5 != 0 || *s > LevelCount()) {
    eng::LogWarning("JumpSPBtnClick: " + std::to_string(*s) +
                    " is not a special level (a multiple of 5 up to the last numbered level)");
    return;
  }
  if (!LoadTable::Instance().SpecialLevel(*s)) {
    eng::LogError("JumpSPBtnClick: special level " + std::to_string(*s) + " is not in the table; nothing changed");
    return;
  }
  GameManager::Instance().StartLevel(true, *s, -1);
  // Fills in the next special number, 20 after 15, so repeated presses step through the special
  // levels until the range check refuses one.
  if (Input_LevelID) Input_LevelID->SetText(std::to_string(*s + 5));
}

void DevTestPanel::ToggleTest() {
  if (!Test) return;
  const bool show = !Test->active_self();
  // Fitted on each showing, before the form becomes visible, so the scale follows the current
  // height of the group.
  if (show) FitForm();
  Test->SetActive(show);
}

void DevTestPanel::FitForm() {
  eng::Node* frame = Test ? Test->Find("Frame") : nullptr;
  // A frame without height is left alone, as the scale below divides by it.
  if (!frame || frame->size.y <= 0) return;
  // Between the top and bottom bars, whatever the screen's height (short tablets included).
  const float room = Test->RectSize().y - GamePanel::kTopReserve - GamePanel::kBottomReserve;
  // Shrinks a tall form but never enlarges a short one: 600 units of room for a 1000-unit frame
  // give 0.6, 1500 give 1, and 200 stop at 0.3.
  const float s = std::clamp(room / frame->size.y, 0.3f, 1.0f);
  frame->scale = {s, s};
  frame->SetAnchor({0.5f, 0.5f});
  // Half the difference of the reserves moves the frame from the group's centre to the middle of
  // the free space. Reserves of 300 above and 200 below would give -50, a shift away from the
  // larger one.
  frame->position = {0, (GamePanel::kBottomReserve - GamePanel::kTopReserve) / 2};
}

}  // namespace prismora
