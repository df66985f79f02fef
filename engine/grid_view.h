// GridView: a recycling list/grid on a ScrollView; only visible cells exist.
//
// Template members (besides the common rect members of engine/template.h):
//   "grid"        "scroll" members + "columns": int, "cellSize": [w, h], "spacing": number |
//                 [x, y], "padding": [l, r, t, b] | number, "count": int,
//                 "cellTemplate": "LAYOUT NAME" | "cell": {node object}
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
#include "engine/layout_group.h"
#include "engine/scroll_view.h"

namespace eng {

// A recycling list or grid on a ScrollView. Vertical (default): rows of `columns` cells from
// the top, scrolling down; horizontal ("horizontal": true): columns of `columns` cells from the
// top, scrolling right. Cells of cell_size with cell_spacing between them, inside padding. Only
// the cells of visible lines plus one line on each side exist; cells leaving that range are
// hidden and reused for indexes coming into view, and the provider is called again for them.
// Cells come from the cell factory, else the cell template, else a plain node.
class GridView : public ScrollView {
 public:
  explicit GridView(std::string name = "");
  ~GridView() override;
  const char* type_name() const override { return "grid"; }

  using CellProvider = std::function<void(Node& cell, int index)>;
  using CellFactory = std::function<NodePtr()>;
  int columns = 1;  // cells per line across the scroll direction
  // Vertical grids only ("fitColumns": true): as many columns as the viewport's width holds (never
  // fewer than the layout's `columns`), the lines centred across it; follows viewport resizes.
  bool fit_columns = false;
  Vec2 cell_size{100, 100};
  Vec2 cell_spacing{0, 0};
  LayoutGroup::Padding padding;

  void SetCellProvider(CellProvider provider);
  void SetCellFactory(CellFactory factory);
  // A layout template (assets/layouts/NAME.json) instantiated with the grid's own loader.
  void SetCellTemplate(std::string layout_name);
  // A node object built with the grid's own loader.
  void SetCellJson(nlohmann::json node_object);

  int count() const { return count_; }
  // New number of cells: the view goes back to the start and every shown cell is provided again.
  void SetCount(int n);
  // Calls the provider again for every shown cell.
  void Refresh();
  // Brings the line of cell i to the start of the viewport (clamped to the ends).
  void ScrollToIndex(int index, bool animate);
  // The cell showing index, or null when it is not shown.
  Node* CellAt(int index) const;
  // Indexes of the cells that exist and are shown, ascending.
  std::vector<int> ShownIndices() const;
  // Cells made so far (shown and pooled).
  int created_cells() const { return created_; }

  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnScrolled() override {
    if (!suppress_scroll_) UpdateCells(false);
  }
  int PageCountRaw() const override { return Lines(); }
  float PageStart() const override;
  float PageLength() const override;

 private:
  int Lines() const { return columns > 0 ? (count_ + columns - 1) / columns : 0; }
  bool vertical_grid() const { return !horizontal; }
  void Layout();
  void UpdateCells(bool reprovide_all);
  NodePtr MakeCell();
  void PlaceCell(Node& cell, int index);
  void Provide(Node& cell, int index);

  // fit_columns: the columns for the current width, and the centring shift of every line.
  void FitColumns();
  int min_columns_ = 0;
  float line_shift_ = 0;

  int count_ = 0;
  CellProvider provider_;
  CellFactory factory_;
  std::string template_name_;
  nlohmann::json cell_json_;
  ResourceLoader loader_;
  struct Cell {
    Node* node;
    OwnerToken token;
  };
  std::map<int, Cell> shown_;
  std::vector<Cell> pool_;
  int created_ = 0;
  bool needs_layout_ = true;
  bool factory_failed_logged_ = false;
  bool updating_ = false, again_ = false, again_all_ = false, suppress_scroll_ = false;
};

}  // namespace eng
