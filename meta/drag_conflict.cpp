#include "meta/drag_conflict.h"

#include <cmath>

#include "engine/widgets_extra.h"

namespace prismora {

DragConflict::DragConflict() : eng::Node(kName) {
  // A bookkeeping node: no size, draws nothing, takes no taps.
  size = {0, 0};
}

bool DragConflict::IsHorizontal(float dx, float dy) { return std::abs(dx) > std::abs(dy) - 1; }

DragConflict* DragConflict::Attach(eng::ScrollView& inner) {
  for (auto& c : inner.children())
    if (auto* dc = dynamic_cast<DragConflict*>(c.get())) return dc;
  auto* dc = inner.Add<DragConflict>();
  dc->inner_ = &inner;
  // The list's own handling runs after on_begin_drag (so scroll_enabled set here counts for this
  // drag) and before on_drag / on_end_drag. The node dies with the list, and its token with it.
  eng::OwnerToken alive = dc->token();
  inner.on_begin_drag.Add([dc, alive](const eng::PointerEvent& e) {
    if (!alive.expired()) dc->OnBegin(e);
  });
  inner.on_drag.Add([dc, alive](const eng::PointerEvent& e) {
    if (!alive.expired()) dc->OnStep(e);
  });
  inner.on_end_drag.Add([dc, alive](const eng::PointerEvent& e) {
    if (!alive.expired()) dc->OnEnd(e);
  });
  return dc;
}

void DragConflict::Transfer(eng::ScrollView* baseList) {
  base_ = baseList;
  baseToken_ = baseList ? baseList->token() : eng::OwnerToken{};
}

eng::ScrollView* DragConflict::baseInfo() const {
  return base_ && !baseToken_.expired() ? base_ : nullptr;
}

void DragConflict::OnBegin(const eng::PointerEvent& e) {
  eng::ScrollView* pager = baseInfo();
  if (!pager || !inner_) return;
  // The movement from the press to the point where the gesture became a drag.
  eng::Vec2 d = e.world - e.press_world;
  if (IsHorizontal(d.x, d.y)) {
    isNestScrollRect = true;
    inner_->scroll_enabled = false;
    pager->OnBeginDrag(e);
  } else {
    isNestScrollRect = false;
    inner_->scroll_enabled = true;
  }
}

void DragConflict::OnStep(const eng::PointerEvent& e) {
  eng::ScrollView* pager = baseInfo();
  if (pager && isNestScrollRect) pager->OnDrag(e);
}

void DragConflict::OnEnd(const eng::PointerEvent& e) {
  if (eng::ScrollView* pager = baseInfo()) pager->OnEndDrag(e);
  isNestScrollRect = false;
  if (inner_) inner_->scroll_enabled = true;
}

}  // namespace prismora
