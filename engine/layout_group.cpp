/*
 * Places a node's active children one after another along a main axis, with one set of arithmetic
 * for rows and columns. Update compares a hash of the layout's state with the one stored by the
 * last rebuild and only marks the layout dirty. RebuildLayout then collects the children, works
 * out their sizes, places them and stores the new hash as its last step.
 */
#include "engine/layout_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

// ---------------------------------------------------------------- LayoutGroup

LayoutGroup::LayoutGroup(std::string name, bool horizontal)
    : Node(std::move(name)), horizontal_(horizontal) {
  MarkLayoutDirty();
}

namespace {
// Horizontal share (0 left .. 1 right) and vertical share from the top (0 top .. 1 bottom).
float HShare(ChildAlign a) {
  switch (a) {
    case ChildAlign::TopLeft: case ChildAlign::Left: case ChildAlign::BottomLeft: return 0;
    case ChildAlign::Top: case ChildAlign::Center: case ChildAlign::Bottom: return 0.5f;
    default: return 1;
  }
}
float VShare(ChildAlign a) {
  switch (a) {
    case ChildAlign::TopLeft: case ChildAlign::Top: case ChildAlign::TopRight: return 0;
    case ChildAlign::Left: case ChildAlign::Center: case ChildAlign::Right: return 0.5f;
    default: return 1;
  }
}

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (i * 8)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  // Hashes the bit pattern, so 0 and -0 count as different; that costs at most one extra rebuild.
  void Add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<uint64_t>(bits));
  }
};
}  // namespace

uint64_t LayoutGroup::Signature() const {
  Hasher h;
  Vec2 own = RectSize();
  h.Add(own.x);
  h.Add(own.y);
  for (float f : {padding.left, padding.right, padding.top, padding.bottom, spacing}) h.Add(f);
  // The alignment (0 to 8) fits the low byte and the flags sit above it: Center with reverse gives
  // 4 + 1024 = 1028.
  h.Add(static_cast<uint64_t>(child_alignment) | (uint64_t(control_child_width) << 8) |
        (uint64_t(control_child_height) << 9) | (uint64_t(reverse) << 10) |
        (uint64_t(fit_to_children) << 11));
  for (auto& c : children()) {
    // The address stands for the child's identity, so adding, removing or reordering children
    // changes the hash.
    h.Add(reinterpret_cast<uint64_t>(c.get()));
    h.Add(static_cast<uint64_t>(c->active_self()));
    Vec2 s = c->RectSize();
    h.Add(s.x);
    h.Add(s.y);
    Vec2 p = c->position;
    h.Add(p.x);
    h.Add(p.y);
  }
  return h.h;
}

void LayoutGroup::Update(float) {
  if (Signature() != signature_) MarkLayoutDirty();
}

void LayoutGroup::RebuildLayout() {
  ClearLayoutDirty();
  std::vector<Node*> kids;
  for (auto& c : children())
    if (c->active_self() && !c->destroyed() && !ignore_layout.count(c->name())) kids.push_back(c.get());
  if (reverse) std::reverse(kids.begin(), kids.end());

  // m is the main axis and x the cross axis, as indices for Get and Put: 0 is horizontal, 1
  // vertical.
  const int m = horizontal_ ? 0 : 1, x = 1 - m;
  const float main_start = horizontal_ ? padding.left : padding.top;
  const float main_end = horizontal_ ? padding.right : padding.bottom;
  const float cross_lo = horizontal_ ? padding.bottom : padding.left;
  const float cross_hi = horizontal_ ? padding.top : padding.right;
  const bool ctrl_main = horizontal_ ? control_child_width : control_child_height;
  const bool ctrl_cross = horizontal_ ? control_child_height : control_child_width;
  Vec2 own = RectSize();
  float avail_main = Get(own, m) - main_start - main_end;
  float avail_cross = Get(own, x) - cross_lo - cross_hi;
  const size_t n = kids.size();
  // The test also keeps the unsigned n - 1 from wrapping when there are no children.
  const float gaps = n > 1 ? spacing * static_cast<float>(n - 1) : 0.f;

  std::vector<Vec2> sizes;
  float total = gaps;
  for (Node* k : kids) {
    Vec2 s = k->RectSize();
    // Width 500, padding 10 on both sides, spacing 15 and three children: (480 - 30) / 3 = 150
    // each. Gaps wider than the space give size 0, not a negative one.
    if (ctrl_main) Put(s, m, std::max(0.f, (avail_main - gaps) / static_cast<float>(n)));
    if (ctrl_cross) Put(s, x, std::max(0.f, avail_cross));
    total += Get(s, m);
    sizes.push_back(s);
  }
  // Skipped when the children's main size is derived from the layout's own, which would be
  // circular. Afterwards no free length is left, so main-axis alignment has no effect, and own is
  // read again because columns are placed from its height.
  if (fit_to_children && !ctrl_main) {
    ResizeKeepStart(*this, m, total + main_start + main_end);
    own = RectSize();
    avail_main = total;
  }
  // Main axis measured from the start edge (left for rows, top for columns).
  const float main_share = horizontal_ ? HShare(child_alignment) : VShare(child_alignment);
  // With 480 available, 300 taken and a centred alignment, the first child starts 90 past the
  // padding.
  float pos = main_start + (avail_main - total) * main_share;
  for (size_t i = 0; i < n; ++i) {
    Node* k = kids[i];
    float lm = Get(sizes[i], m), lx = Get(sizes[i], x);
    if (horizontal_) {
      // VShare counts from the top but y points up, hence 1 - share.
      float y = cross_lo + (avail_cross - lx) * (1 - VShare(child_alignment));
      PlaceOnAxis(*k, 0, pos, lm);
      PlaceOnAxis(*k, 1, y, lx);
    } else {
      float xx = cross_lo + (avail_cross - lx) * HShare(child_alignment);
      PlaceOnAxis(*k, 0, xx, lx);
      // pos is the distance from the top, so a child 50 high at pos 10 in a layout 400 high gets
      // its bottom edge at 340.
      PlaceOnAxis(*k, 1, own.y - pos - lm, lm);
    }
    pos += lm + spacing;
  }
  // Must come after placing: the hash covers the positions and sizes just written, and an earlier
  // one would make the next Update mark the layout dirty again.
  signature_ = Signature();
}

void LayoutGroup::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  ReadPadding(j, &padding, error);
  ReadFloat(j, "spacing", &spacing, error);
  std::string a;
  if (ReadString(j, "childAlign", &a, error)) {
    static const std::pair<const char*, ChildAlign> kNames[] = {
        {"topLeft", ChildAlign::TopLeft},       {"top", ChildAlign::Top},
        {"topRight", ChildAlign::TopRight},     {"left", ChildAlign::Left},
        {"center", ChildAlign::Center},         {"right", ChildAlign::Right},
        {"bottomLeft", ChildAlign::BottomLeft}, {"bottom", ChildAlign::Bottom},
        {"bottomRight", ChildAlign::BottomRight}};
    bool found = false;
    for (auto& [name, v] : kNames)
      if (a == name) child_alignment = v, found = true;
    if (!found) AddErr(error, "childAlign", "unknown alignment \"" + a + "\"");
  }
  ReadBool(j, "controlWidth", &control_child_width, error);
  ReadBool(j, "controlHeight", &control_child_height, error);
  ReadBool(j, "reverse", &reverse, error);
  ReadBool(j, "fit", &fit_to_children, error);
  if (auto it = j.find("ignore"); it != j.end()) {
    if (!it->is_array()) {
      AddErr(error, "ignore", "must be an array of child names");
    } else {
      for (auto& v : *it) {
        // Names are added to those already present; a bad entry is reported and the good ones
        // still count.
        if (v.is_string()) ignore_layout.insert(v.get<std::string>());
        else AddErr(error, "ignore", "must be an array of child names");
      }
    }
  }
  // Marked directly, because the ignored names are not part of Signature and Update would not
  // notice them.
  MarkLayoutDirty();
}

}  // namespace eng
