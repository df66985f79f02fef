#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/template.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

using namespace eng;

namespace {

// A 1080 x 1920 root with its bottom-left corner at the world origin.
std::unique_ptr<Node> MakeRoot() {
  auto root = std::make_unique<Node>("Root");
  root->size = {1080, 1920};
  root->pivot = {0, 0};
  return root;
}

PointerEvent Ev(Vec2 world, double time, Vec2 press = {}) {
  PointerEvent e;
  e.world = world;
  e.press_world = press;
  e.time = time;
  return e;
}

void Step(Node& root, float seconds, float dt = 1.f / 60.f) {
  for (float t = 0; t < seconds; t += dt) UpdateTree(root, dt);
}

// Drags from a to b in `steps` moves over `duration`, then releases `hold` seconds later.
void Drag(ScrollView& v, Vec2 a, Vec2 b, double t0, double duration, int steps, double hold = 0) {
  v.OnBeginDrag(Ev(a, t0, a));
  for (int i = 1; i <= steps; ++i) {
    double f = static_cast<double>(i) / steps;
    v.OnDrag(Ev(Lerp(a, b, static_cast<float>(f)), t0 + duration * f, a));
  }
  v.OnEndDrag(Ev(b, t0 + duration + hold, a));
}

// As the input router does it: the drag begins at the first move (past its threshold) and that
// same event is also the first drag step.
void RouterDrag(ScrollView& v, Vec2 a, Vec2 b, double t0, double duration, int steps,
                double hold) {
  for (int i = 1; i <= steps; ++i) {
    double f = static_cast<double>(i) / steps;
    PointerEvent e = Ev(Lerp(a, b, static_cast<float>(f)), t0 + duration * f, a);
    if (i == 1) v.OnBeginDrag(e);
    v.OnDrag(e);
  }
  v.OnEndDrag(Ev(b, t0 + duration + hold, a));
}

}  // namespace

// ------------------------------------------------------------------ toggles

TEST(WidgetsExtra, ToggleGroupKeepsOneOnAndSwitchesThePreviousOffFirst) {
  auto root = MakeRoot();
  auto* group = root->Add<ToggleGroup>("Tabs");
  std::vector<std::string> log;
  std::vector<Toggle*> t;
  for (int i = 0; i < 3; ++i) {
    auto* tg = root->Add<Toggle>("T" + std::to_string(i));
    tg->Add<Image>("Checkmark");
    tg->group_name = "Tabs";  // joins by name when first needed
    tg->on_value_changed.Add([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? ":on" : ":off")); });
    t.push_back(tg);
  }
  t[0]->SetIsOnWithoutNotify(true);
  UpdateTree(*root, 0.016f);
  EXPECT_EQ(group->toggles().size(), 3u);
  EXPECT_TRUE(log.empty());

  t[1]->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"0:off", "1:on"}));
  EXPECT_FALSE(t[0]->Find("Checkmark")->active_self());
  EXPECT_TRUE(t[1]->Find("Checkmark")->active_self());

  log.clear();
  t[1]->Click();           // the one that is on cannot be switched off by a click
  t[1]->SetIsOn(false);    // nor by code
  t[1]->SetIsOn(true);     // already on: nothing
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(t[1]->is_on());

  t[2]->SetIsOnWithoutNotify(true);  // silent for everyone, still exclusive
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(group->ActiveToggle(), t[2]);
  EXPECT_FALSE(t[1]->is_on());

  group->allow_switch_off = true;
  t[2]->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"2:off"}));
  EXPECT_FALSE(group->AnyTogglesOn());

  // A destroyed toggle leaves the group at deletion.
  t[0]->Destroy();
  FlushDestroyedNodes();
  EXPECT_EQ(group->toggles().size(), 2u);
}

TEST(WidgetsExtra, ToggleGroupWithNothingOnTurnsTheFirstActiveOnSilently) {
  auto root = MakeRoot();
  auto* group = root->Add<ToggleGroup>("G");
  auto* a = root->Add<Toggle>("A");
  auto* b = root->Add<Toggle>("B");
  int calls = 0;
  b->on_value_changed.Add([&](bool) { ++calls; });
  a->SetActive(false);
  a->SetGroup(group);
  b->SetGroup(group);
  UpdateTree(*root, 0.016f);
  EXPECT_TRUE(b->is_on());
  EXPECT_FALSE(a->is_on());
  EXPECT_EQ(calls, 0);
}

// ------------------------------------------------------------------ slider

TEST(WidgetsExtra, SliderClampsRoundsAndDrivesItsFill) {
  auto root = MakeRoot();
  auto* s = root->Add<Slider>("Slider");
  s->size = {800, 40};
  auto* fill = s->Add<Image>("Fill");
  std::vector<float> seen;
  s->on_value_changed.Add([&](float v) { seen.push_back(v); });
  s->SetRange(0, 8);

  struct Case {
    bool whole;
    float in, out;
  } cases[] = {{false, -3, 0}, {false, 9, 8}, {false, 3.4f, 3.4f}, {true, 3.4f, 3},
               {true, 3.6f, 4},  {true, 7.5f, 8}, {false, NAN, 0}};
  for (auto c : cases) {
    s->SetWholeNumbers(c.whole);
    s->SetValue(c.in);
    EXPECT_FLOAT_EQ(s->value(), c.out) << "in " << c.in << " whole " << c.whole;
  }
  EXPECT_FLOAT_EQ(fill->fill_amount, 0);

  seen.clear();
  s->SetValue(6);
  s->SetValue(6);  // unchanged: no call
  EXPECT_EQ(seen, std::vector<float>{6});
  EXPECT_FLOAT_EQ(fill->fill_amount, 0.75f);
  s->SetMaxValue(4);  // shrinking the range clamps and notifies
  EXPECT_FLOAT_EQ(s->value(), 4);
  EXPECT_EQ(seen.back(), 4);
  s->SetValueWithoutNotify(2);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(fill->fill_amount, 0.5f);

  // Width mode stretches the fill from the left edge.
  s->fill_mode = Slider::FillMode::Width;
  s->SetValue(1);
  UpdateTree(*root, 0.016f);
  EXPECT_NEAR(fill->WorldRect().w, 200, 1e-3);
  EXPECT_NEAR(fill->WorldRect().x, s->WorldRect().x, 1e-3);

  // A press at three quarters of the bar sets 3; a non-interactable bar ignores drags.
  Rect r = s->WorldRect();
  s->OnPointerDown(Ev({r.x + r.w * 0.75f, r.y + 20}, 0));
  EXPECT_FLOAT_EQ(s->value(), 3);
  s->interactable = false;
  s->OnDrag(Ev({r.x, r.y + 20}, 0));
  EXPECT_FLOAT_EQ(s->value(), 3);
  EXPECT_FALSE(s->WantsDrag());
}

// ------------------------------------------------------------------ layouts

TEST(WidgetsExtra, HLayoutPlacesActiveChildrenWithPaddingSpacingAndAlignment) {
  auto root = MakeRoot();
  auto* row = root->Add<HLayout>("Row");
  row->size = {500, 100};
  row->padding = {10, 20, 5, 15};
  row->spacing = 10;
  std::vector<Node*> kids;
  for (int i = 0; i < 3; ++i) {
    kids.push_back(row->Add<Node>("C" + std::to_string(i)));
    kids.back()->size = {100, 50};
  }
  kids[1]->SetActive(false);
  auto* bg = row->Add<Node>("Bg");
  row->ignore_layout.insert("Bg");
  Vec2 bg_pos = bg->position;
  Rect box = row->WorldRect();

  struct Case {
    ChildAlign align;
    float x0, y;  // first child's left edge and bottom, relative to the row
  } cases[] = {
      {ChildAlign::TopLeft, 10, 100 - 5 - 50},
      {ChildAlign::Center, 10 + (470 - 210) / 2.f, 15 + 15},
      {ChildAlign::BottomRight, 10 + 470 - 210, 15},
  };
  for (auto c : cases) {
    row->child_alignment = c.align;
    row->RebuildLayout();
    Rect a = kids[0]->WorldRect(), b = kids[2]->WorldRect();
    EXPECT_NEAR(a.x - box.x, c.x0, 1e-3);
    EXPECT_NEAR(a.y - box.y, c.y, 1e-3);
    EXPECT_NEAR(b.x - a.x, 110, 1e-3) << "inactive child skipped, spacing kept";
    EXPECT_NEAR(b.y, a.y, 1e-3);
  }
  EXPECT_EQ(bg->position, bg_pos);

  // Reactivating a child marks the layout dirty; the app's pass rebuilds it.
  row->child_alignment = ChildAlign::TopLeft;
  kids[1]->SetActive(true);
  EXPECT_TRUE(row->layout_dirty());
  RebuildLayouts(*root);
  EXPECT_NEAR(kids[1]->WorldRect().x - box.x, 120, 1e-3);
  // Resizing a child is noticed by the next frame.
  kids[0]->size.x = 200;
  UpdateTree(*root, 0.016f);
  RebuildLayouts(*root);
  EXPECT_NEAR(kids[1]->WorldRect().x - box.x, 220, 1e-3);

  // Controlled sizes share the free width and fill the height.
  row->control_child_width = row->control_child_height = true;
  row->RebuildLayout();
  EXPECT_NEAR(kids[0]->WorldRect().w, (470 - 2 * 10) / 3.f, 1e-3);
  EXPECT_NEAR(kids[0]->WorldRect().h, 80, 1e-3);
}

TEST(WidgetsExtra, VLayoutReversesAndFitsItsHeightKeepingItsTop) {
  auto root = MakeRoot();
  auto* col = root->Add<VLayout>("Col");
  col->size = {300, 100};
  col->padding = {0, 0, 10, 10};
  col->spacing = 5;
  col->reverse = true;
  col->fit_to_children = true;
  for (int i = 0; i < 3; ++i) col->Add<Node>(std::to_string(i))->size = {300, 40};
  float top = col->WorldRect().y + col->WorldRect().h;
  col->RebuildLayout();
  Rect box = col->WorldRect();
  EXPECT_NEAR(box.h, 10 + 3 * 40 + 2 * 5 + 10, 1e-3);
  EXPECT_NEAR(box.y + box.h, top, 1e-3);
  // Reversed: the last child is at the top.
  EXPECT_NEAR(col->Find("2")->WorldRect().y + 40, top - 10, 1e-3);
  EXPECT_NEAR(col->Find("0")->WorldRect().y, box.y + 10, 1e-3);
}

// ------------------------------------------------------------------ scroll pager

class Pager : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeRoot();
    view = root->Add<ScrollView>("ScrollView");
    view->size = {1000, 500};
    view->horizontal = true;
    view->vertical = false;
    view->paging = true;
    view->item_count = 5;
    view->on_page_changed.Add([this](int i) { pages.push_back(i); });
    UpdateTree(*root, 0.016f);
  }
  Vec2 At(float x) { return view->LocalToWorld({x, 0}); }
  void Settle() { Step(*root, 1.5f); }
  std::unique_ptr<Node> root;
  ScrollView* view = nullptr;
  std::vector<int> pages;
};

TEST_F(Pager, SlowDragSnapsToTheNearestPageAndAFlickMovesOnePage) {
  EXPECT_EQ(pages, std::vector<int>{0});
  EXPECT_NEAR(view->content()->RectSize().x, 5000, 1e-3);

  // Slow drags (held still before release): back to page 0, then on to page 1.
  Drag(*view, At(200), At(-100), 0, 1, 20, 0.3);
  EXPECT_NEAR(view->content_offset().x, 300, 1e-3);
  EXPECT_EQ(view->velocity().x, 0);
  Settle();
  EXPECT_NEAR(view->content_offset().x, 0, 1e-3);
  Drag(*view, At(300), At(-300), 10, 1, 20, 0.3);
  Settle();
  EXPECT_NEAR(view->content_offset().x, 1000, 1e-3);
  EXPECT_EQ(view->current_index(), 1);
  EXPECT_EQ(view->NearestIndex(), 1);

  // A short fast flick to the left moves one page on; the content moved left.
  Drag(*view, At(100), At(0), 20, 0.05, 3);
  EXPECT_LT(view->velocity().x, -50);
  EXPECT_EQ(view->current_index(), 2);
  Settle();
  EXPECT_NEAR(view->content_offset().x, 2000, 1e-3);

  // A long fast flick still moves one page from where the drag left the content.
  Drag(*view, At(400), At(-400), 30, 0.1, 4);
  EXPECT_NEAR(view->content_offset().x, 2800, 1e-3);
  Settle();
  EXPECT_NEAR(view->content_offset().x, 3000, 1e-3);

  // A flick to the right from a resting page goes back one.
  Drag(*view, At(0), At(60), 40, 0.05, 3);
  Settle();
  EXPECT_EQ(view->current_index(), 2);
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 2}));

  // Past the last page the flick is clamped.
  view->SnapTo(4, false);
  Drag(*view, At(100), At(0), 50, 0.05, 3);
  Settle();
  EXPECT_EQ(view->current_index(), 4);
  EXPECT_NEAR(view->content_offset().x, 4000, 1e-3);
}

TEST_F(Pager, SnapToJumpsOrGlidesAndEndDragListenersCanOverride) {
  view->SnapTo(3, false);
  EXPECT_NEAR(view->content_offset().x, 3000, 1e-3);
  EXPECT_EQ(view->current_index(), 3);
  EXPECT_EQ(pages, std::vector<int>{0});  // page changes are reported from Update
  UpdateTree(*root, 0.016f);
  EXPECT_EQ(pages, (std::vector<int>{0, 3}));

  view->SnapTo(1, true);
  EXPECT_NEAR(view->content_offset().x, 3000, 1e-3);
  EXPECT_TRUE(view->animating());
  UpdateTree(*root, 0.016f);
  float x = view->content_offset().x;
  EXPECT_LT(x, 3000);
  EXPECT_GT(x, 1000);
  Settle();
  EXPECT_NEAR(view->content_offset().x, 1000, 1e-3);
  EXPECT_FALSE(view->animating());
  EXPECT_EQ(pages, (std::vector<int>{0, 3, 2, 1}));
  EXPECT_NEAR(view->normalized_position().x, 0.25f, 1e-4);

  // Out of range indexes clamp.
  view->SnapTo(99, false);
  EXPECT_EQ(view->current_index(), 4);

  // An end-of-drag listener sees the release velocity and may pick another page.
  float seen_v = 0;
  view->on_end_drag.Add([&](const PointerEvent&) {
    seen_v = view->velocity().x;
    view->SnapTo(0, true);
  });
  Drag(*view, At(0), At(100), 10, 0.05, 3);
  EXPECT_GT(seen_v, 50);
  Settle();
  EXPECT_NEAR(view->content_offset().x, 0, 1e-3);
}

TEST_F(Pager, PagesFromAFactoryAreMadeOnceWhenTheyComeIntoView) {
  std::vector<int> made;
  view->SetItemFactory([&](int i) -> NodePtr {
    made.push_back(i);
    if (i == 3) return nullptr;  // no page there
    return std::make_unique<Node>(std::to_string(i));
  });
  EXPECT_EQ(made, std::vector<int>{0});
  view->SnapTo(2, false);
  EXPECT_EQ(made, (std::vector<int>{0, 2}));
  Drag(*view, At(0), At(-500), 0, 1, 10);  // half of page 3 shows
  view->SnapTo(1, false);
  UpdateTree(*root, 0.016f);
  EXPECT_EQ(made, (std::vector<int>{0, 2, 3, 1}));
  ASSERT_NE(view->ItemAt(2), nullptr);
  EXPECT_EQ(view->ItemAt(3), nullptr);
  // Page 2 sits on its slot, filling the viewport's height.
  Rect r = view->ItemAt(2)->WorldRect();
  EXPECT_NEAR(r.x - view->content()->WorldRect().x, 2000, 1e-3);
  EXPECT_NEAR(r.h, 500, 1e-3);
  EXPECT_NEAR(r.w, 1000, 1e-3);
}

TEST_F(Pager, AViewThatChangesWidthStaysOnItsPageWithThePagesOnTheirNewSlots) {
  view->SetItemFactory([](int i) -> NodePtr { return std::make_unique<Node>(std::to_string(i)); });
  view->SnapTo(2, false);
  UpdateTree(*root, 0.016f);
  // The window turns wider: every page is as wide as the view again, and page 2 still fills it.
  view->size = {1600, 500};
  UpdateTree(*root, 0.016f);
  Settle();
  EXPECT_EQ(view->current_index(), 2);
  EXPECT_EQ(view->NearestIndex(), 2);
  EXPECT_NEAR(view->content_offset().x, 3200, 1e-3);
  for (int i : {0, 2}) {
    ASSERT_NE(view->ItemAt(i), nullptr);
    Rect r = view->ItemAt(i)->WorldRect();
    EXPECT_NEAR(r.x - view->content()->WorldRect().x, 1600.f * static_cast<float>(i), 1e-3) << i;
    EXPECT_NEAR(r.w, 1600, 1e-3) << i;
  }
  EXPECT_NEAR(view->ItemAt(2)->WorldRect().x, view->WorldRect().x, 1e-3);
  EXPECT_EQ(pages.back(), 2);
}

TEST(WidgetsExtra, ScrollListHasInertiaElasticEndsAndDisabledScrolling) {
  auto root = MakeRoot();
  auto* view = root->Add<ScrollView>("List");
  view->size = {600, 1000};
  view->content()->anchor_min.y = view->content()->anchor_max.y = 1;
  view->content()->size.y = 3000;  // stretched across, 2000 taller than the viewport
  view->content()->position.y = 0;
  ASSERT_NEAR(view->content()->RectSize().y, 3000, 1e-3);
  EXPECT_NEAR(view->max_offset().y, 2000, 1e-3);
  auto at = [&](float y) { return view->LocalToWorld({0, y}); };

  // A fling upwards keeps going after release and slows down.
  Drag(*view, at(0), at(200), 0, 0.1, 5);
  float released = view->content_offset().y;
  EXPECT_NEAR(released, 200, 1e-3);
  EXPECT_GT(view->velocity().y, 1000);
  Step(*root, 0.5f);
  EXPECT_GT(view->content_offset().y, released + 100);
  float v_half = view->velocity().y;
  EXPECT_LT(v_half, 2000 * 0.6f);
  Step(*root, 5);
  EXPECT_EQ(view->velocity().y, 0);
  EXPECT_LE(view->content_offset().y, 2000 + 1e-3);

  // Dragging past the top stretches less than the pointer moves, then springs back.
  view->SetContentOffset({0, 0});
  Drag(*view, at(0), at(-300), 10, 1, 10, 0.5);
  float over = view->content_offset().y;
  EXPECT_LT(over, 0);
  EXPECT_GT(over, -300);
  Step(*root, 1);
  EXPECT_NEAR(view->content_offset().y, 0, 1e-3);

  // With scrolling off the drag moves nothing but its listeners still run.
  int steps = 0;
  view->on_drag.Add([&](const PointerEvent&) { ++steps; });
  view->scroll_enabled = false;
  Drag(*view, at(0), at(300), 20, 0.1, 5);
  EXPECT_EQ(steps, 5);
  EXPECT_NEAR(view->content_offset().y, 0, 1e-3);

  // Hand-over as a nested list does it: the begin listener decides per drag, before the view
  // starts, and a horizontal start forwards the drag to an outer pager.
  auto* pager = root->Add<ScrollView>("Pager");
  pager->size = {1000, 500};
  pager->horizontal = true;
  pager->vertical = false;
  pager->paging = true;
  pager->item_count = 3;
  bool to_pager = false;
  view->on_begin_drag.Add([&](const PointerEvent& e) {
    Vec2 d = e.world - e.press_world;
    to_pager = std::abs(d.x) > std::abs(d.y) - 1;
    view->scroll_enabled = !to_pager;
    if (to_pager) pager->OnBeginDrag(e);
  });
  view->on_drag.Add([&](const PointerEvent& e) {
    if (to_pager) pager->OnDrag(e);
  });
  view->on_end_drag.Add([&](const PointerEvent& e) { pager->OnEndDrag(e); });
  // Vertical: the list scrolls again (by 9 of the 10 steps: the first one started the drag).
  RouterDrag(*view, at(0), at(300), 30, 1, 10, 0.5);
  EXPECT_NEAR(view->content_offset().y, 270, 1e-3);
  Vec2 start = view->LocalToWorld({0, 0});
  RouterDrag(*view, start, start + Vec2{-600, 30}, 40, 1, 10, 0.5);  // horizontal: the pager
  EXPECT_NEAR(view->content_offset().y, 270, 1e-3);
  Step(*root, 1.5f);
  EXPECT_EQ(pager->current_index(), 1);
  EXPECT_NEAR(pager->content_offset().x, 1000, 1e-3);
}

// ------------------------------------------------------------------ grid

TEST(WidgetsExtra, GridViewShowsOnlyVisibleLinesAndReusesCells) {
  auto root = MakeRoot();
  auto* grid = root->Add<GridView>("Grid");
  grid->size = {600, 1000};
  grid->columns = 3;
  grid->cell_size = {200, 200};
  std::vector<int> provided;
  grid->SetCellProvider([&](Node& cell, int i) {
    provided.push_back(i);
    cell.set_name(std::to_string(i));
  });
  grid->SetCount(30);  // 10 lines of 200; 5 visible plus one line of margin below

  auto expect_range = [&](int lo, int hi) {
    std::vector<int> want;
    for (int i = lo; i < hi; ++i) want.push_back(i);
    EXPECT_EQ(grid->ShownIndices(), want);
  };
  expect_range(0, 18);
  EXPECT_EQ(provided.size(), 18u);
  EXPECT_EQ(grid->created_cells(), 18);
  EXPECT_NEAR(grid->content()->RectSize().y, 2000, 1e-3);
  // Cell 4 is line 1, column 1.
  Rect top = grid->WorldRect();
  Rect c4 = grid->CellAt(4)->WorldRect();
  EXPECT_NEAR(c4.x - top.x, 200, 1e-3);
  EXPECT_NEAR(top.y + top.h - (c4.y + c4.h), 200, 1e-3);

  // Scroll five lines down: lines 4..9 show, cells are reused for the new indexes.
  Node* first_cell = grid->CellAt(0);
  provided.clear();
  grid->SetContentOffset({0, 1000});
  expect_range(12, 30);
  EXPECT_EQ(grid->created_cells(), 18);
  EXPECT_EQ(provided.size(), 12u);
  EXPECT_EQ(grid->CellAt(0), nullptr);
  int active = 0;
  for (auto& c : grid->content()->children()) active += c->active_self() ? 1 : 0;
  EXPECT_EQ(active, 18);
  bool reused = false;
  for (int i = 18; i < 30; ++i) reused |= grid->CellAt(i) == first_cell;
  EXPECT_TRUE(reused);
  for (int i : grid->ShownIndices()) {
    if (grid->CellAt(i) == first_cell) {
      EXPECT_EQ(first_cell->name(), std::to_string(i));
    }
  }
  Rect c29 = grid->CellAt(29)->WorldRect();
  EXPECT_NEAR(c29.y, top.y, 1e-3);  // the last line sits on the viewport's bottom

  // Scrolling by drag recycles too.
  Drag(*grid, grid->LocalToWorld({0, 0}), grid->LocalToWorld({0, -400}), 0, 1, 10, 0.5);
  expect_range(6, 27);

  // Refresh calls the provider again for every shown cell; a new count resets to the start.
  provided.clear();
  grid->Refresh();
  EXPECT_EQ(provided.size(), 21u);
  provided.clear();
  grid->SetCount(5);
  EXPECT_NEAR(grid->content_offset().y, 0, 1e-3);
  expect_range(0, 5);
  EXPECT_EQ(provided, (std::vector<int>{0, 1, 2, 3, 4}));

  grid->SetCount(30);
  grid->ScrollToIndex(10, true);  // line 3
  Step(*root, 1.5f);
  EXPECT_NEAR(grid->content_offset().y, 600, 1e-3);
  expect_range(6, 27);
  grid->ScrollToIndex(29, false);  // clamped to the end
  EXPECT_NEAR(grid->content_offset().y, 1000, 1e-3);
}

// ------------------------------------------------------------------ input field

TEST(WidgetsExtra, InputFieldTypesWithinItsLimitAndEndsEditing) {
  auto root = MakeRoot();
  auto* field = root->Add<InputField>("InputField");
  auto* text = field->Add<Text>("Text");
  auto* hint = field->Add<Text>("Placeholder");
  auto* other = root->Add<Button>("Other");
  field->character_limit = 4;
  field->SetPlaceholder("Your name");
  std::vector<InputField*> hook_calls;
  InputField::SetFocusHook([&](InputField* f) { hook_calls.push_back(f); });
  std::vector<std::string> changes, ends;
  field->on_value_changed.Add([&](const std::string& s) { changes.push_back(s); });
  field->on_end_edit.Add([&](const std::string& s) { ends.push_back(s); });

  EXPECT_TRUE(hint->active_self());
  EXPECT_EQ(hint->text(), "Your name");
  InputField::DispatchTextInput("ignored");  // nothing is focused
  EXPECT_EQ(field->text(), "");

  field->OnClick(Ev({}, 0));
  EXPECT_EQ(InputField::Focused(), field);
  InputField::DispatchTextInput("h\xC3\xA9");     // "hé"
  InputField::DispatchTextInput("\x01l\xFFlo!");  // control and broken bytes dropped, cut at 4
  EXPECT_EQ(field->text(), "h\xC3\xA9ll");
  EXPECT_EQ(text->text(), field->text());
  EXPECT_FALSE(hint->active_self());
  InputField::DispatchTextInput("x");  // full: no change
  InputField::DispatchBackspace();
  InputField::DispatchBackspace();
  InputField::DispatchBackspace();  // removes the two-byte character whole
  EXPECT_EQ(field->text(), "h");
  EXPECT_EQ(changes, (std::vector<std::string>{"h\xC3\xA9", "h\xC3\xA9ll", "h\xC3\xA9l", "h\xC3\xA9", "h"}));

  // A press on the field keeps it; a press elsewhere ends the edit.
  InputField::DispatchPointerDown(text);
  EXPECT_EQ(InputField::Focused(), field);
  InputField::DispatchPointerDown(other);
  EXPECT_EQ(InputField::Focused(), nullptr);
  EXPECT_EQ(ends, std::vector<std::string>{"h"});

  field->Focus();
  InputField::DispatchSubmit();
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_EQ(hook_calls, (std::vector<InputField*>{field, nullptr, field, nullptr}));

  // Code can set longer texts only up to the limit; a destroyed field is no longer focused.
  field->SetText("abcdefg");
  EXPECT_EQ(field->text(), "abcd");
  field->Focus();
  field->Destroy();
  EXPECT_EQ(InputField::Focused(), nullptr);
  InputField::DispatchTextInput("z");
  FlushDestroyedNodes();
  InputField::SetFocusHook(nullptr);
}

// ------------------------------------------------------------------ particles

TEST(WidgetsExtra, ParticleBurstIsDeterministicStaysInWorldAndEnds) {
  auto root = MakeRoot();
  auto* a = root->Add<ParticleEffect>("A");
  auto* b = root->Add<ParticleEffect>("B");
  for (auto* p : {a, b}) {
    p->burst_count = 12;
    p->lifetime = 0.5f;
    p->gravity = 100;
    p->SetSeed(7);
  }
  EXPECT_FALSE(a->IsPlaying());
  a->Play();
  b->Play();
  EXPECT_EQ(a->alive_count(), 12);
  Step(*root, 0.2f);
  ASSERT_EQ(a->alive_count(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(a->particles()[i].pos, b->particles()[i].pos);
    float speed = a->particles()[i].vel.Length();
    EXPECT_GT(speed, 150);
    EXPECT_LT(speed, 450);
  }
  DrawList list;
  BuildDrawList(*root, list);
  EXPECT_EQ(list.items.size(), 24u);

  // Moving the node later does not move particles already out.
  Vec2 before = a->particles()[0].pos;
  a->position = {500, 500};
  UpdateTree(*root, 0);
  EXPECT_EQ(a->particles()[0].pos, before);

  Step(*root, 0.4f);
  EXPECT_EQ(a->alive_count(), 0);
  EXPECT_FALSE(a->IsPlaying());
  list.Clear();
  BuildDrawList(*root, list);
  EXPECT_TRUE(list.items.empty());
}

TEST(WidgetsExtra, ConfettiTakesItsColoursTurnsTumblesAndFallsSlowedByDrag) {
  auto root = MakeRoot();
  ResourceLoader res;
  std::string error;
  auto* c = root->Add<ParticleEffect>("Confetti");
  c->LoadProperties(nlohmann::json::parse(R"({"burst": 40, "lifetime": 30, "speed": [300, 300],
      "angle": 90, "spread": 0, "gravity": 600, "drag": 2, "aspect": 0.5, "spin": [90, 180],
      "flip": [1, 1], "box": [400, 0], "colors": ["#FF0000", "#00FF00", "#0000FF"]})"),
                    res, &error);
  EXPECT_EQ(error, "");
  c->SetSeed(3);
  c->Play();
  std::set<std::tuple<float, float, float>> tints;
  float left = 1e9f, right = -1e9f;
  for (const auto& p : c->particles()) {
    tints.insert({p.tint.r, p.tint.g, p.tint.b});
    EXPECT_GE(std::abs(p.spin), 90.f);
    EXPECT_LE(std::abs(p.spin), 180.f);
    left = std::min(left, p.pos.x);
    right = std::max(right, p.pos.x);
  }
  EXPECT_EQ(tints.size(), 3u) << "every colour of the list is used";
  EXPECT_GT(right - left, 300.f) << "emitted along the box";
  EXPECT_LE(right - left, 400.f);
  // Drag: the fall settles at gravity / drag instead of speeding up for ever.
  Step(*root, 6.f);
  for (const auto& p : c->particles()) {
    EXPECT_NEAR(p.vel.y, -300.f, 5.f);
    EXPECT_NEAR(p.vel.x, 0.f, 1e-3);
  }
  // Drawn in its colour, turned, a half-wide piece whose width swings as it tumbles.
  const ParticleEffect::Particle& first = c->particles()[0];
  DrawList list;
  BuildDrawList(*root, list);
  ASSERT_EQ(list.items.size(), c->particles().size());
  const DrawItem& it = list.items[0];
  EXPECT_FLOAT_EQ(it.local.w, it.local.h * 0.5f);
  EXPECT_FLOAT_EQ(it.color.r, first.tint.r);
  EXPECT_FLOAT_EQ(it.color.b, first.tint.b);
  const float turn = std::cos(first.flip * 2 * 3.14159265f);
  const float rot = first.rotation * 3.14159265f / 180.f;
  const float expect_a = std::abs(turn) < 0.12f ? (turn < 0 ? -0.12f : 0.12f) * std::cos(rot) : turn * std::cos(rot);
  EXPECT_NEAR(it.world.a, expect_a, 1e-3);

  // A bad list is reported and leaves the colours alone.
  error.clear();
  c->LoadProperties(nlohmann::json::parse(R"({"colors": ["red"]})"), res, &error);
  EXPECT_NE(error.find("colors"), std::string::npos);
}

// A pressed button is drawn smaller about its centre, its label with it, while its rect (layout,
// taps) keeps the full size; released, it springs back past 1 and rests at exactly 1. A tap too
// quick to show the press still dips; a press dragged away springs back without a click.
TEST(WidgetsExtra, ButtonsShrinkWhilePressedAndSpringBack) {
  auto root = MakeRoot();
  auto* b = root->Add<Button>("Play");
  b->size = {300, 100};
  b->pivot = {0, 0};  // the shrink is about the centre whatever the pivot
  b->draw_plain_rect = true;
  auto* label = b->Add<Text>("Label");
  label->SetText("Play");
  int clicks = 0;
  b->AddListener([&] { ++clicks; });
  auto drawnRect = [&](size_t item) {
    DrawList list;
    BuildDrawList(*root, list);
    const DrawItem& it = list.items.at(item);
    Vec2 a = it.world.Apply({it.local.x, it.local.y});
    Vec2 c = it.world.Apply({it.local.x + it.local.w, it.local.y + it.local.h});
    return Rect{a.x, a.y, c.x - a.x, c.y - a.y};
  };
  const Rect rest = drawnRect(0);
  const Rect world = b->WorldRect();
  const PointerEvent e{};

  b->OnPointerDown(e);
  Step(*root, 0.2f);
  EXPECT_FLOAT_EQ(b->feedback_scale, Button::kPressScale);
  Rect pressed = drawnRect(0);
  EXPECT_NEAR(pressed.w, rest.w * Button::kPressScale, 0.01);
  EXPECT_NEAR(pressed.x + pressed.w / 2, rest.x + rest.w / 2, 0.01);
  EXPECT_NEAR(pressed.y + pressed.h / 2, rest.y + rest.h / 2, 0.01);
  EXPECT_LT(drawnRect(1).w, label->RectSize().x) << "the label shrinks with it";
  EXPECT_EQ(b->WorldRect().w, world.w) << "taps and layout keep the full size";

  b->OnPointerUp(e);
  b->OnClick(e);
  EXPECT_EQ(clicks, 1);
  float most = 0;
  for (int i = 0; i < 30; ++i) {
    Step(*root, 1.f / 60);
    most = std::max(most, b->feedback_scale);
  }
  EXPECT_GT(most, 1.f) << "a slight overshoot";
  EXPECT_FLOAT_EQ(b->feedback_scale, 1.f);
  EXPECT_FALSE(b->feedback_playing());

  // A tap within one frame: down, up and click before any update.
  b->OnPointerDown(e);
  b->OnPointerUp(e);
  b->OnClick(e);
  float least = 1;
  for (int i = 0; i < 30; ++i) {
    Step(*root, 1.f / 60);
    least = std::min(least, b->feedback_scale);
  }
  EXPECT_LT(least, 0.95f);
  EXPECT_FLOAT_EQ(b->feedback_scale, 1.f);
  EXPECT_EQ(clicks, 2);

  // Pressed, then dragged off (the router releases it without a click): no dip, back to 1.
  b->OnPointerDown(e);
  Step(*root, 0.2f);
  b->OnPointerUp(e);
  least = 1;
  for (int i = 0; i < 30; ++i) {
    Step(*root, 1.f / 60);
    least = std::min(least, b->feedback_scale);
  }
  EXPECT_GE(least, Button::kPressScale - 1e-4f);
  EXPECT_FLOAT_EQ(b->feedback_scale, 1.f);
  EXPECT_EQ(clicks, 2);

  // Hidden while held: back to 1 at once. Without feedback nothing moves.
  b->OnPointerDown(e);
  Step(*root, 0.1f);
  b->SetActive(false);
  EXPECT_FLOAT_EQ(b->feedback_scale, 1.f);
  b->SetActive(true);
  b->press_feedback = false;
  b->OnPointerDown(e);
  Step(*root, 0.2f);
  EXPECT_FLOAT_EQ(b->feedback_scale, 1.f);
  ResourceLoader res;
  std::string error;
  auto* quiet = root->Add<Button>("Tube");
  quiet->LoadProperties(nlohmann::json::parse(R"({"press": false, "clickSound": false})"), res, &error);
  EXPECT_FALSE(quiet->press_feedback);
  EXPECT_FALSE(quiet->click_sound);
}

// ------------------------------------------------------------------ templates

TEST(WidgetsExtra, TemplatesBuildEveryWidgetAndReportBadMembers) {
  ResourceLoader res;
  auto j = nlohmann::json::parse(R"({
    "name": "Panel", "size": [1080, 1920], "children": [
      {"name": "Tabs", "type": "togglegroup"},
      {"name": "Row", "type": "hlayout", "size": [600, 200], "padding": [10, 10, 0, 0],
       "spacing": 20, "childAlign": "center", "children": [
        {"name": "Home", "type": "toggle", "group": "Tabs", "isOn": true},
        {"name": "Rank", "type": "toggle", "group": "Tabs"}]},
      {"name": "Bar", "type": "slider", "min": 0, "max": 8, "value": 11, "wholeNumbers": true},
      {"name": "Name", "type": "input", "placeholder": "Nick", "characterLimit": 12},
      {"name": "ScrollView", "type": "scroll", "size": [1000, 800], "horizontal": true,
       "paging": true, "itemCount": 5},
      {"name": "Grid", "type": "grid", "size": [600, 600], "columns": 2, "cellSize": [300, 300],
       "count": 7, "cell": {"name": "Item", "type": "button"}},
      {"name": "Tx", "type": "particles", "burst": 5, "lifetime": 0.3, "playOnAwake": true}
    ]})");
  std::string error;
  auto panel = BuildNode(j, res, &error);
  ASSERT_NE(panel, nullptr) << error;
  EXPECT_EQ(error, "");
  UpdateTree(*panel, 0.016f);
  RebuildLayouts(*panel);

  auto* home = panel->FindAs<Toggle>("Row/Home");
  auto* rank = panel->FindAs<Toggle>("Row/Rank");
  ASSERT_TRUE(home && rank);
  rank->Click();
  EXPECT_FALSE(home->is_on());
  EXPECT_EQ(panel->FindAs<ToggleGroup>("Tabs")->ActiveToggle(), rank);
  EXPECT_FLOAT_EQ(panel->FindAs<Slider>("Bar")->value(), 8);
  EXPECT_EQ(panel->FindAs<InputField>("Name")->character_limit, 12);
  auto* pager = panel->FindAs<ScrollView>("ScrollView");
  EXPECT_TRUE(pager->horizontal);
  EXPECT_FALSE(pager->vertical);
  EXPECT_EQ(pager->page_count(), 5);
  auto* grid = panel->FindAs<GridView>("Grid");
  EXPECT_EQ(grid->ShownIndices().size(), 6u);  // 3 of 4 lines are visible or in the margin
  EXPECT_EQ(grid->CellAt(0)->type_name(), std::string("button"));
  EXPECT_EQ(panel->FindAs<ParticleEffect>("Tx")->alive_count(), 5);
  // The toggles of the row are laid out centred, 20 apart.
  Rect hr = home->WorldRect(), rr = rank->WorldRect();
  EXPECT_NEAR(rr.x - (hr.x + hr.w), 20, 1e-3);

  auto bad = nlohmann::json::parse(R"({"name": "S", "type": "scroll", "paging": "yes",
                                       "children": [{"name": "L", "type": "hlayout", "padding": [1]}]})");
  error.clear();
  BuildNode(bad, res, &error);
  EXPECT_NE(error.find("paging"), std::string::npos) << error;
  EXPECT_NE(error.find("padding"), std::string::npos) << error;
}

// ------------------------------------------------------------------ through the app's input

TEST(WidgetsExtra, ADragThroughTheAppMovesThePagerAndTheButtonGetsNoClick) {
  App app;
  auto* pager = app.canvas().Add<ScrollView>("ScrollView");
  pager->size = {1080, 1000};
  pager->horizontal = true;
  pager->vertical = false;
  pager->paging = true;
  pager->item_count = 3;
  auto* button = pager->content()->Add<Button>("Btn");
  button->size = {400, 400};
  button->SetAnchor({0.15f, 0.5f});  // inside page 0
  int clicks = 0;
  button->AddListener([&] { ++clicks; });
  app.Frame(1.f / 60);

  Vec2 p = button->WorldRect().Center();
  app.Tap(p);
  EXPECT_EQ(clicks, 1);

  app.PointerDown(p);
  for (int i = 1; i <= 6; ++i) {
    app.Frame(1.f / 60);
    app.PointerMove(p + Vec2{-60.f * i, 0});
  }
  app.Frame(1.f / 60);
  app.PointerUp(p + Vec2{-360, 0});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pager->current_index(), 1);  // a fast flick: one page on
  app.Advance(1.5f);
  EXPECT_NEAR(pager->content_offset().x, 1080, 1e-3);
}
