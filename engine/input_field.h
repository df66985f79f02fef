// InputField: one line of text typed through the static Dispatch* calls, and the UTF-8 text
// helpers it uses.
//
// Template members (besides the common rect members of engine/template.h):
//   "input"       Image members + "text", "placeholder": strings, "characterLimit": int,
//                 "fontSize": int, "textColor", "placeholderColor": "#RRGGBB[AA]",
//                 "align": "left" | "center" | "right", "interactable": bool
// A member of the wrong type is reported as "member: what is wrong" and leaves the default.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/listeners.h"

namespace eng {

// One line of text. A click focuses it; typed text arrives through the static Dispatch* calls
// (the SDL backend makes them). Child Text nodes "Text" and "Placeholder" show the text and the
// hint when present (the hint only while the text is empty); otherwise the field draws both
// itself. The field draws its Image background (sprite or colour) like an Image.
class InputField : public Image {
 public:
  explicit InputField(std::string name = "");
  ~InputField() override;
  const char* type_name() const override { return "input"; }

  const std::string& text() const { return text_; }
  // Cut to character_limit; on_value_changed runs when the text changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  // The hint: the "Placeholder" child's text when there is one.
  std::string placeholder() const;
  void SetPlaceholder(std::string text);
  // In characters (UTF-8 code points); 0 = no limit.
  int character_limit = 0;
  bool interactable = true;
  int font_size = 40;
  TextAlign align = TextAlign::Left;
  Color text_color{0.1f, 0.1f, 0.1f, 1};
  Color placeholder_color{0.5f, 0.5f, 0.5f, 1};
  Listeners<const std::string&> on_value_changed;  // after every edit
  Listeners<const std::string&> on_end_edit;       // when editing ends (submit, focus lost)

  // Starts editing (no-op when not interactable). The previously focused field ends first.
  void Focus();
  // Ends editing (runs on_end_edit) when this field is focused.
  void Unfocus();
  bool focused() const { return Focused() == this; }

  // ---- what the platform layer calls ----
  // The field being edited, or null (also while it is hidden or destroyed).
  static InputField* Focused();
  // Inserts typed text at the end of the focused field; control characters and invalid UTF-8
  // are dropped; the limit cuts what does not fit.
  static void DispatchTextInput(std::string_view utf8);
  // Removes the last character of the focused field.
  static void DispatchBackspace();
  // Ends editing of the focused field (Enter).
  static void DispatchSubmit();
  // A press somewhere: ends editing unless it landed on the focused field (or inside it).
  static void DispatchPointerDown(const Node* hit);
  // Called with the field when editing starts and with null when it ends (the SDL backend
  // starts and stops text input there). One hook; null removes it.
  static void SetFocusHook(std::function<void(InputField* field)> hook);

  void OnClick(const PointerEvent&) override { Focus(); }
  void Update(float dt) override;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  const std::string* DumpText() const override { return &text_; }
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnChildrenChanged() override { SyncChildren(); }
  void OnActiveChanged(bool now_active) override;

 private:
  void Edit(std::string text);
  void SyncChildren();
  std::string text_, placeholder_;
  float caret_time_ = 0;
};

// Text helpers used by InputField (UTF-8).
namespace utf8 {
// Number of code points of a valid UTF-8 text.
size_t Length(std::string_view s);
// The first n code points.
std::string Truncate(std::string_view s, size_t n);
// Drops the last code point (no-op on an empty text).
void PopBack(std::string& s);
// Keeps valid, printable code points only (drops control characters and broken sequences).
std::string Sanitize(std::string_view s);
}  // namespace utf8

}  // namespace eng
