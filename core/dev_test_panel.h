// DevTestPanel: the developer controls of the level screen, shown only in debug mode.
//
//   JumpLevel group (top bar, beside the step plate): Input_LevelID, TestBtn, JumpSPBtn on the
//     left; JumpBtn, TestWinBtn and GenBtn (shows or hides the generator form) on the right.
//   Test group (starts hidden): the generator form with Input_TEST, the generator inputs and a
//     second TestBtn.
//
// The controls come from the template assets/layouts/DevTools.json. When the level screen's own
// layout already has JumpLevel / Test nodes, the controls are moved into those nodes (their rect
// is taken from the template); otherwise the template's groups are added to the screen's root.
// The logic object is a child node of the level screen, named "DevTestPanel", so it and every
// button listener go away with the screen.
//
// A number that does not parse is logged as an error and the action changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

class GamePanel;

class DevTestPanel : public eng::Node {
 public:
  static constexpr const char* kTemplate = "DevTools";
  static constexpr const char* kNodeName = "DevTestPanel";

  // Adds the controls to a level screen when GameStart.isDebug is set; returns the logic node
  // (the existing one when called again), or null outside debug mode or without the template.
  static DevTestPanel* Attach(GamePanel& panel);

  explicit DevTestPanel(GamePanel& panel);

  // ---- widgets ----
  eng::InputField *Input_TEST = nullptr, *Input_LevelID = nullptr, *InputBottles = nullptr,
                  *InputBottleHeight = nullptr, *InputA_DoubleSame = nullptr, *InputA_TripleSame = nullptr,
                  *InputA_AA = nullptr, *InputD_StifleCount = nullptr, *InputD_SameColor = nullptr,
                  *InputD_SameCount = nullptr, *InputD_LevelType = nullptr, *InputA_ABSameColorCount = nullptr,
                  *InputD_TripleSameColorCount = nullptr;
  eng::Button *TestBtn = nullptr, *TestWinBtn = nullptr, *JumpBtn = nullptr, *JumpSPBtn = nullptr;
  eng::Button* GenBtn = nullptr;       // shows or hides the Test group
  eng::Button* GenTestBtn = nullptr;   // TestBtn of the generator form
  eng::Node *JumpLevel = nullptr, *Test = nullptr;

  // ---- operations ----
  // Chest progress (Input_TEST), else level by number (Input_LevelID), else a generated level.
  void TestLevel();
  // Step 100, then the win.
  void TestWinLevel();
  // On to the next numbered level.
  void JumpBtnClick();
  // Special level Input_LevelID (a multiple of 5); the field then shows the next one.
  void JumpSPBtnClick();
  // Shows or hides the generator form.
  void ToggleTest();

  // A whole number in int32 range: optional spaces around, optional sign, decimal digits.
  static std::optional<int32_t> ParseInt(std::string_view text);

 private:
  // Finds the widgets under the two groups and wires the buttons.
  void Bind();
  // Reads a field as a whole number; logs "<action>: <field> ..." and returns nullopt when the
  // field is missing or its text is not a number.
  std::optional<int32_t> ReadInt(eng::InputField* field, const char* fieldName, const char* action) const;
  // The current record, or null (logged) on a daily level.
  bool HasLevelRecord(const char* action) const;
  // Rebuilds the level screen for the play state's record; the new board is in play.
  void Rebuild();
  void GenerateLevel();
  // Scales the generator form to fit between the top and bottom bars.
  void FitForm();

  GamePanel* panel_;
};

}  // namespace prismora
