// Drag hand-over from an inner vertical list to the home screen's horizontal pager.
//
// Attached as a child node of the inner list (one per list; Attach reuses it). When a drag on
// the list starts mostly sideways (|dx| > |dy| - 1, so a diagonal counts as sideways) the whole
// drag belongs to the pager: the list stops scrolling for it and every step goes to the pager.
// A mostly vertical drag scrolls the list and the pager stays still. The end of every drag is
// passed to the pager, which settles on a whole page.
#pragma once

#include "engine/node.h"

namespace eng {
class ScrollView;
struct PointerEvent;
}  // namespace eng

namespace prismora {

class DragConflict : public eng::Node {
 public:
  static constexpr const char* kName = "DragConflict";
  DragConflict();
  const char* type_name() const override { return "dragconflict"; }

  // The hand-over of `inner` (made on first use; the same one afterwards).
  static DragConflict* Attach(eng::ScrollView& inner);
  // Drags that start sideways go to this pager from now on (null: none, every drag stays here).
  void Transfer(eng::ScrollView* baseList);

  // The current drag belongs to the pager.
  bool isNestScrollRect = false;
  eng::ScrollView* baseInfo() const;

  // True when a drag that moved (dx, dy) so far belongs to the pager.
  static bool IsHorizontal(float dx, float dy);

 private:
  void OnBegin(const eng::PointerEvent& e);
  void OnStep(const eng::PointerEvent& e);
  void OnEnd(const eng::PointerEvent& e);
  eng::ScrollView* inner_ = nullptr;
  eng::ScrollView* base_ = nullptr;
  eng::OwnerToken baseToken_;
};

}  // namespace prismora
