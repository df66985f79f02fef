/*
 * Shows a long grid through reused cell nodes, keeping active ones only for indexes in or near the
 * viewport. SetCount, Refresh and the per-frame Update all end in UpdateCells, which lays out if
 * needed, finds the index range, pools the cells that left it, and fills gaps from the pool or
 * MakeCell. New and reused cells are then placed and handed to the provider. Layout has to come
 * before placement, because cells are positioned from the content's height.
 */
#include "engine/grid_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

// ---------------------------------------------------------------- GridView

GridView::GridView(std::string name) : ScrollView(std::move(name)) {
  vertical = true;
  horizontal = false;
}

GridView::~GridView() = default;

void GridView::SetCellProvider(CellProvider provider) { provider_ = std::move(provider); }
void GridView::SetCellFactory(CellFactory factory) { factory_ = std::move(factory); }
void GridView::SetCellTemplate(std::string layout_name) { template_name_ = std::move(layout_name); }
void GridView::SetCellJson(nlohmann::json node_object) { cell_json_ = std::move(node_object); }

float GridView::PageStart() const { return vertical_grid() ? padding.top : padding.left; }
float GridView::PageLength() const { return vertical_grid() ? cell_size.y : cell_size.x; }

// Sets the content length along the scroll axis. Three lines of 100 with spacing 10 and padding 10
// at both ends give 20 + 300 + 20 = 340; no lines give 0, without padding.
void GridView::Layout() {
  needs_layout_ = false;
  const int ax = vertical_grid() ? 1 : 0;
  spacing = Get(cell_spacing, ax);
  int lines = Lines();
  float pads = vertical_grid() ? padding.top + padding.bottom : padding.left + padding.right;
  float len = lines > 0 ? pads + lines * Get(cell_size, ax) + (lines - 1) * spacing : 0.f;
  SetContentLength(ax, len);
}

// The first source that is set wins: factory, then template, then JSON, then a bare node. If it
// fails, the others are not tried and the result is null.
NodePtr GridView::MakeCell() {
  NodePtr n;
  std::string why;
  try {
    if (factory_) {
      n = factory_();
    } else if (!template_name_.empty()) {
      n = loader_.Instantiate(template_name_);
      why = "template \"" + template_name_ + "\"";
    } else if (!cell_json_.is_null()) {
      std::string err;
      n = BuildNode(cell_json_, loader_, &err);
      why = err;
    } else {
      n = std::make_unique<Node>("Cell");
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!n) {
    // Logged once per grid, since a failing source would otherwise be reported on every frame's
    // update.
    if (!factory_failed_logged_) LogError("grid " + Path() + ": no cell could be made " + why);
    factory_failed_logged_ = true;
    return nullptr;
  }
  ++created_;
  return n;
}

void GridView::PlaceCell(Node& cell, int index) {
  int line = index / columns, k = index % columns;
  float content_h = content()->RectSize().y;
  float x, top;
  if (vertical_grid()) {
    x = padding.left + line_shift_ + k * (cell_size.x + cell_spacing.x);
    top = padding.top + line * (cell_size.y + cell_spacing.y);
  } else {
    x = padding.left + line * (cell_size.x + cell_spacing.x);
    top = padding.top + k * (cell_size.y + cell_spacing.y);
  }
  PlaceOnAxis(cell, 0, x, cell_size.x);
  PlaceOnAxis(cell, 1, content_h - top - cell_size.y, cell_size.y);
}

// An exception from the provider ends here, so the other cells still get filled and UpdateCells
// can reset updating_.
void GridView::Provide(Node& cell, int index) {
  if (!provider_) return;
  try {
    provider_(cell, index);
  } catch (const std::exception& e) {
    LogError("grid " + Path() + ": cell provider failed for index " + std::to_string(index) + ": " +
             e.what());
  }
}

// A provider or factory may call back into the grid while cells are being updated. Such a nested
// call only leaves a request, and the outer call repeats its pass, so shown_ and pool_ are not
// changed under a running loop.
void GridView::UpdateCells(bool reprovide_all) {
  if (updating_) {
    again_ = true;
    again_all_ |= reprovide_all;
    return;
  }
  updating_ = true;
  do {
    again_ = false;
    bool all = reprovide_all || again_all_;
    again_all_ = false;
    if (needs_layout_) Layout();
    if (columns < 1) columns = 1;
    Node* c = content();
    const int ax = vertical_grid() ? 1 : 0;
    int lines = Lines();
    float stride = Get(cell_size, ax) + Get(cell_spacing, ax);
    int lo = 0, hi = 0;  // shown indexes [lo, hi)
    if (lines > 0 && stride > 0) {
      float off = OffsetAxis(ax), view = ViewLength(ax), start = PageStart();
      // Takes one line before the viewport as a margin. With start 10, stride 110, offset 230 and
      // view 300, first is 2 - 1 = 1 and last is ceil(4.73) = 5.
      int first = static_cast<int>(std::floor((off - start) / stride)) - 1;
      // The last line starting above the viewport's end, plus one.
      int last = static_cast<int>(std::ceil((off + view - start) / stride - 1e-4f));
      first = std::clamp(first, 0, lines - 1);
      last = std::clamp(last, 0, lines - 1);
      // The last line may be partly filled: 10 items in 3 columns end at 10, not 12.
      lo = first * columns;
      hi = std::min(count_, (last + 1) * columns);
    }
    // Runs before the filling loop so that cells just scrolled out can be reused in the same pass.
    // An expired token means the node is gone, so its pointer is dropped untouched.
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (it->second.token.expired()) {
        it = shown_.erase(it);
      } else if (it->first < lo || it->first >= hi) {
        it->second.node->SetActive(false);
        pool_.push_back(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (int i = lo; i < hi; ++i) {
      auto it = shown_.find(i);
      if (it != shown_.end()) {
        // Kept cells are placed again because the content height or column count may have changed;
        // their data is provided again only on request.
        PlaceCell(*it->second.node, i);
        if (all) Provide(*it->second.node, i);
        continue;
      }
      Node* cell = nullptr;
      while (!pool_.empty() && !cell) {
        Cell p = pool_.back();
        pool_.pop_back();
        // Pooled nodes that were destroyed or moved to another parent are discarded, and the
        // search goes on.
        if (!p.token.expired() && p.node->parent() == c) cell = p.node;
      }
      if (!cell) {
        NodePtr made = MakeCell();
        // The remaining indexes stay empty for this pass; the next update tries them again.
        if (!made) break;
        cell = c->AddChild(std::move(made));
      }
      // Entered before the provider runs, so CellAt already finds the cell from inside it.
      shown_[i] = {cell, cell->token()};
      PlaceCell(*cell, i);
      cell->SetActive(true);
      Provide(*cell, i);
    }
  } while (again_);
  updating_ = false;
}

// Columns are fitted first because the number of lines depends on them. The view then jumps back
// to the start and every shown cell is provided anew, even if the count is unchanged.
void GridView::SetCount(int n) {
  count_ = std::max(0, n);
  FitColumns();
  StopMovement();
  Layout();
  suppress_scroll_ = true;
  SetContentOffset({0, 0}, false);
  suppress_scroll_ = false;
  UpdateCells(true);
}

void GridView::Refresh() {
  needs_layout_ = true;
  UpdateCells(true);
}

// Scrolls to the line holding the index, clamped to the valid range; the offset on the other axis
// is kept. An empty grid ignores the call.
void GridView::ScrollToIndex(int index, bool animate) {
  if (count_ <= 0) return;
  if (needs_layout_) Layout();
  index = std::clamp(index, 0, count_ - 1);
  int line = index / std::max(1, columns);
  Vec2 off = content_offset();
  Put(off, vertical_grid() ? 1 : 0, static_cast<float>(line) * PageStride());
  SetContentOffset(off, animate);
}

Node* GridView::CellAt(int index) const {
  auto it = shown_.find(index);
  if (it == shown_.end() || it->second.token.expired()) return nullptr;
  return it->second.node;
}

std::vector<int> GridView::ShownIndices() const {
  std::vector<int> out;
  for (auto& [i, cell] : shown_)
    if (!cell.token.expired()) out.push_back(i);
  return out;
}

void GridView::FitColumns() {
  if (!fit_columns || !vertical_grid()) return;
  // Remembers the configured column count before it is overwritten below; otherwise a widened grid
  // could not shrink back.
  if (min_columns_ <= 0) min_columns_ = std::max(1, columns);
  const float room = RectSize().x - padding.left - padding.right;
  const float stride = cell_size.x + cell_spacing.x;
  // One spacing is added because n cells have only n - 1 gaps. Room 500, cells 100 and spacing 10
  // give 510 / 110, so 4 columns; they use 430, and line_shift_ becomes 35 to centre them.
  int fit = stride > 0 ? static_cast<int>(std::floor((room + cell_spacing.x) / stride + 1e-4f)) : min_columns_;
  fit = std::max(fit, min_columns_);
  const float used = static_cast<float>(fit) * cell_size.x + static_cast<float>(fit - 1) * cell_spacing.x;
  line_shift_ = std::max(0.f, (room - used) / 2);
  if (fit != columns) {
    columns = fit;
    needs_layout_ = true;
  }
}

// The base moves the scroll offset first, so the cells are chosen for this frame's position.
void GridView::Update(float dt) {
  ScrollView::Update(dt);
  FitColumns();
  UpdateCells(false);  // also follows viewport resizes
}

void GridView::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  ScrollView::LoadProperties(j, res, error);
  ReadInt(j, "columns", &columns, error);
  if (auto it = j.find("fitColumns"); it != j.end()) {
    if (it->is_boolean()) fit_columns = it->get<bool>();
    else AddErr(error, "fitColumns", "must be true or false");
  }
  // PlaceCell divides by columns, so a bad value is reported and replaced at once.
  if (columns < 1) {
    AddErr(error, "columns", "must be at least 1");
    columns = 1;
  }
  ReadVec(j, "cellSize", &cell_size, error);
  ReadVec(j, "spacing", &cell_spacing, error);
  ReadPadding(j, &padding, error);
  int n = 0;
  // Only stores the count; cells appear at the next UpdateCells.
  if (ReadInt(j, "count", &n, error)) count_ = std::max(0, n);
  ReadString(j, "cellTemplate", &template_name_, error);
  if (auto it = j.find("cell"); it != j.end()) {
    if (it->is_object()) cell_json_ = *it;
    else AddErr(error, "cell", "must be a node object");
  }
  needs_layout_ = true;
}

}  // namespace eng
