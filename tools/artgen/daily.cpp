// Group "Daily": the daily challenge's boxes, bubble, marks and status pictures, and the layouts
// of the challenge page (ChallengesPanel) and its two popups (DailyWinPanel, OpenBoxPanel).
// The calendar's 31 cells and the nine prize displays are written by loops here.
#include <cmath>
#include <string>

#include "art.h"

namespace art {

namespace {

using J = nlohmann::ordered_json;

// ---- drawing ----

struct BoxLook {
  uint32_t body, ribbon;
  double size;  // share of the canvas
  const char* what;
};

// Entry i becomes the sprites that start with "box" and i + 1, and Box(i) refers to them by that
// name, so the order counts. The sizes grow on one canvas: at 160 units the first box gets s = 112
// and the last about 147, while the sprites themselves stay the same size.
const BoxLook kBoxes[4] = {
    {0x3FBF62, 0xFFD24A, 0.70, "small green gift"},
    {0x2F86E8, 0xFF8A3D, 0.78, "blue gift"},
    {0x9B5BE0, 0x52E0C4, 0.86, "purple gift"},
    {0xF0A81C, 0xE8413A, 0.92, "big gold gift"},
};

// The new sub-path keeps cairo_arc from drawing a line from the previous point, so several circles
// can be gathered in one path, as the cloud of "no_internet" does.
void circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_close_path(cr);
}

// Strokes a tick whose corners are fractions of s, while the line width is given separately. For
// the "mark" sprite, centred at (48, 48) with s = 36, it runs from (30, 48) down to (42.6, 60.6)
// and up to (67.8, 33.6). The round cap and join stay set on the context afterwards.
void tick(cairo_t* cr, double cx, double cy, double s, RGB c, double width) {
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s * 0.5, cy);
  cairo_line_to(cr, cx - s * 0.15, cy + s * 0.35);
  cairo_line_to(cr, cx + s * 0.55, cy - s * 0.4);
  set(cr, c);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// A gift box in a w x w canvas: body, lid (raised and tilted when open), ribbon and bow.
void gift(cairo_t* cr, double w, const BoxLook& b, int state /*0 closed, 1 ready, 2 open*/) {
  // Everything is measured up from a floor line at 0.9 w, so boxes of different size stand on the
  // same level. For the green box on 160 units: s = 112, bottom = 144, body height 53.76, and so
  // the body's top edge by = 90.24.
  const double s = w * b.size, cx = w / 2, bottom = w * 0.9;
  const double bw = s * 0.78, bh = s * 0.48, bx = cx - bw / 2, by = bottom - bh;
  RGB body = hex(b.body), rib = hex(b.ribbon);
  // Greys the body and the lid, which both take this colour; the ribbon keeps its own.
  if (state == 2) body = mix(body, hex(0xB8C0CC), 0.35);
  if (state == 1) {
    // Drawn before the box, so the glow stays behind it.
    soft_disc(cr, cx, by, w * 0.48, hex(0xFFF0A0), 0.95);
    for (int i = 0; i < 4; ++i) {  // sparkles
      // The angles run from 1.15 pi to 1.84 pi. With y down that is the upper half of the circle,
      // so the sparkles form an arch above the box.
      const double a = kPi * (0.15 + 0.23 * i) + kPi;
      star_path(cr, cx + std::cos(a) * w * 0.4, by + std::sin(a) * w * 0.3, w * 0.05, w * 0.018, 4, 0);
      set(cr, {1, 1, 1}, 0.95);
      cairo_fill(cr);
    }
  }
  soft_ellipse(cr, cx, bottom + 4, bw * 0.55, 8, {0, 0, 0}, 0.3);
  // Centred on the body's top edge and painted before the body, which then hides the lower half,
  // so the light seems to come out of the box.
  if (state == 2) soft_disc(cr, cx, by, s * 0.42, hex(0xFFF6C8), 0.9);
  // body
  rounded_rect(cr, bx, by, bw, bh, s * 0.05);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, by, 0, bottom);
  stop(p, 0, lighten(body, 0.1));
  stop(p, 1, darken(body, 0.22));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, darken(body, 0.45));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_rectangle(cr, cx - s * 0.07, by, s * 0.14, bh);
  set(cr, rib);
  cairo_fill(cr);
  // lid
  const double lw = bw * 1.1, lh = s * 0.17;
  cairo_save(cr);
  if (state == 2) {
    // Cairo applies the last of these transforms to the points first: the pivot, on the lid's top
    // edge a quarter of its width left of centre, goes to the origin, the lid turns, and the pivot
    // is put back at by - 0.2 s. As the lid is 0.17 s high, that lifts it by 0.03 s. The negative
    // angle, about 20 degrees, swings the right end up.
    cairo_translate(cr, cx - lw * 0.25, by - s * 0.2);
    cairo_rotate(cr, -0.35);
    cairo_translate(cr, -(cx - lw * 0.25), -(by - lh));
  }
  // From here the lid is drawn as if it were closed; the transform above is all that sets the open
  // one apart.
  const double ly = by - lh;
  rounded_rect(cr, cx - lw / 2, ly, lw, lh, s * 0.04);
  cairo_pattern_t* l = cairo_pattern_create_linear(0, ly, 0, by);
  stop(l, 0, lighten(body, 0.25));
  stop(l, 1, body);
  cairo_set_source(cr, l);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(l);
  set(cr, darken(body, 0.45));
  // Uses the line width of 3 set for the body. Turning and moving the lid leave it unchanged.
  cairo_stroke(cr);
  cairo_rectangle(cr, cx - s * 0.08, ly, s * 0.16, lh);
  set(cr, rib);
  cairo_fill(cr);
  // bow
  for (int side : {-1, 1}) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx, ly);
    // Both loops start and end at the middle of the lid's top edge, mirrored by side; the knot
    // drawn next covers the point where they meet.
    cairo_curve_to(cr, cx + side * s * 0.3, ly - s * 0.25, cx + side * s * 0.32, ly + s * 0.02, cx, ly);
    set(cr, rib);
    cairo_fill_preserve(cr);
    set(cr, darken(rib, 0.35));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  }
  circle(cr, cx, ly, s * 0.045);
  set(cr, darken(rib, 0.15));
  cairo_fill(cr);
  // Ends the tilt, so the tick badge below is placed upright in canvas coordinates.
  cairo_restore(cr);
  if (state == 2) {  // opened: a tick badge
    circle(cr, w * 0.78, w * 0.76, w * 0.13);
    set(cr, hex(0x35C26A));
    cairo_fill_preserve(cr);
    set(cr, {1, 1, 1});
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    tick(cr, w * 0.78, w * 0.76, w * 0.12, {1, 1, 1}, w * 0.035);
  }
}

// Draws each picture on a surface of its own and hands it to the output under group "Daily". The
// layouts below name these pictures as plain strings such as "Daily/goal", which nothing here
// checks, so a renamed sprite must be renamed there too.
void gen_sprites(Output& out) {
  for (int i = 0; i < 4; ++i) {
    // The index is the state number that gift takes, and the suffix ends the sprite name: i = 1
    // with st = 1 gives "box2_ready". Box builds the same names for its three pictures.
    const char* states[3] = {"", "_ready", "_open"};
    const char* says[3] = {"closed (not reached yet)", "ready to open (glowing)", "opened (tick)"};
    for (int st = 0; st < 3; ++st) {
      Surface s(160, 160);
      gift(s.cr(), 160, kBoxes[i], st);
      out.sprite("Daily", "box" + std::to_string(i + 1) + states[st], s,
                 std::string("Challenge box ") + std::to_string(i + 1) + ", " + kBoxes[i].what + ", " + says[st]);
    }
  }
  {  // preview bubble with its tail at the bottom centre
    Surface s(480, 240);
    cairo_t* cr = s.cr();
    soft_ellipse(cr, 240, 214, 200, 14, {0, 0, 0}, 0.25);
    rounded_rect(cr, 8, 8, 464, 196, 36);
    // The tail starts at y = 200, 4 units above the panel's lower edge at 204, so the two shapes
    // overlap and leave no gap between them.
    cairo_move_to(cr, 210, 200);
    cairo_line_to(cr, 240, 234);
    cairo_line_to(cr, 270, 200);
    cairo_close_path(cr);
    set(cr, hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    set(cr, hex(0xB9CDEB));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_rectangle(cr, 212, 196, 56, 8);  // no edge line across the tail's root
    set(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    out.sprite("Daily", "bubble", s, "Box preview bubble (white, tail at the bottom centre)");
  }
  {  // a future day: grey cell with a small padlock under the day's number (never over it)
    Surface s(120, 120);
    cairo_t* cr = s.cr();
    rounded_rect(cr, 4, 4, 112, 112, 24);
    set(cr, hex(0xD6DBE3));
    cairo_fill_preserve(cr);
    set(cr, hex(0xA6AEBB));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    const double lx = 60, ly = 94;
    cairo_new_path(cr);
    // From pi to 2 pi is the upper half circle, the shackle. Its ends lie at ly - 6 = 88, exactly
    // where the top of the lock's body begins.
    cairo_arc(cr, lx, ly - 6, 8, kPi, 2 * kPi);
    set(cr, hex(0x7B8494));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    rounded_rect(cr, lx - 12, ly - 6, 24, 20, 4);
    // Needs no new colour: the grey set for the shackle is still the source.
    cairo_fill(cr);
    out.sprite("Daily", "day_future", s, "Calendar day still to come: grey, small padlock");
  }
  {  // goal badge at the bar's start: a gold star
    Surface s(130, 130);
    cairo_t* cr = s.cr();
    soft_disc(cr, 65, 70, 62, {0, 0, 0}, 0.25);
    star_path(cr, 65, 68, 60, 30, 5, -kPi / 2);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 8, 0, 120);
    stop(p, 0, hex(0xFFE45C));
    stop(p, 1, hex(0xF59A0F));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, hex(0xB8650A));
    cairo_set_line_width(cr, 5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    out.sprite("Daily", "goal", s, "Days-won badge at the start of the progress bar (gold star)");
  }
  {  // the mark of a won day that flies into the bar
    Surface s(96, 96);
    cairo_t* cr = s.cr();
    soft_disc(cr, 48, 50, 46, {0, 0, 0}, 0.2);
    circle(cr, 48, 46, 38);
    set(cr, hex(0x35C26A));
    cairo_fill_preserve(cr);
    set(cr, {1, 1, 1});
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    tick(cr, 48, 48, 36, {1, 1, 1}, 8);
    out.sprite("Daily", "mark", s, "Won-day mark that flies from the calendar to the bar");
  }
  {  // no connection: a cloud with a slash
    Surface s(200, 200);
    cairo_t* cr = s.cr();
    circle(cr, 70, 110, 38);
    circle(cr, 112, 90, 50);
    circle(cr, 146, 118, 32);
    rounded_rect(cr, 40, 110, 136, 46, 23);
    set(cr, hex(0x8FA3C4));
    cairo_fill(cr);
    cairo_move_to(cr, 40, 40);
    cairo_line_to(cr, 166, 170);
    set(cr, hex(0xD7372D));
    cairo_set_line_width(cr, 14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    out.sprite("Daily", "no_internet", s, "No connection: grey-blue cloud struck through in red");
  }
  {  // busy spinner: a ring of dots fading round
    Surface s(120, 120);
    cairo_t* cr = s.cr();
    for (int i = 0; i < 10; ++i) {
      const double a = 2 * kPi * i / 10;
      circle(cr, 60 + std::cos(a) * 44, 60 + std::sin(a) * 44, 9);
      set(cr, {1, 1, 1}, 0.2 + 0.8 * i / 9.0);
      // Each dot is filled inside the loop because each has its own alpha.
      cairo_fill(cr);
    }
    out.sprite("Daily", "spinner", s, "Busy spinner (white dots; turned by the page)");
  }
  {  // daily win badge: a calendar page with a big tick
    Surface s(320, 320);
    cairo_t* cr = s.cr();
    soft_ellipse(cr, 160, 292, 120, 16, {0, 0, 0}, 0.3);
    rounded_rect(cr, 40, 50, 240, 236, 32);
    set(cr, hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    set(cr, hex(0x2D66C9));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_save(cr);
    // The page shape again, now as a clip: it rounds the top corners of the red band, which is a
    // plain rectangle from y = 50 to 114.
    rounded_rect(cr, 40, 50, 240, 236, 32);
    cairo_clip(cr);
    cairo_rectangle(cr, 40, 50, 240, 64);
    set(cr, hex(0xE8413A));
    cairo_fill(cr);
    cairo_restore(cr);
    for (double x : {100.0, 220.0}) {
      // The rings start 20 units above the page and end at y = 80, inside the red band, so they
      // seem to hold the page.
      rounded_rect(cr, x - 10, 30, 20, 50, 10);
      set(cr, hex(0x5E6673));
      cairo_fill(cr);
    }
    tick(cr, 160, 200, 120, hex(0x23A043), 26);
    out.sprite("Daily", "win_badge", s, "Daily win picture: calendar page with a green tick");
  }
}

// ---- layouts ----

J Node(const std::string& name, std::initializer_list<std::pair<const char*, J>> members = {}) {
  // The ordered JSON type keeps keys in the order they were added, so the name comes first and the
  // members follow as the caller listed them. A key that occurs again replaces the earlier value.
  J j;
  j["name"] = name;
  for (auto& [k, v] : members) j[k] = v;
  return j;
}

J Text(const std::string& name, const std::string& text, int size, const char* colour, J pos, J box,
       bool bold = true) {
  // "size" is the text's box and "fontSize" the height of the letters; the int parameter called
  // size is the second. Without bold, the "font" key is left out altogether.
  J j = Node(name, {{"type", "text"}, {"pos", pos}, {"size", box}, {"text", text}});
  if (bold) j["font"] = "bold";
  j["fontSize"] = size;
  j["color"] = colour;
  return j;
}

J Image(const std::string& name, const std::string& sprite, J pos, J size) {
  return Node(name, {{"type", "image"}, {"pos", pos}, {"size", size}, {"sprite", sprite}});
}

// Ties the node to all four sides of its parent and overwrites any size it had. That is why
// callers pass {0, 0} as the size of an image they stretch. It works on a copy, so the result has
// to be used.
J Stretch(J j) {
  j["anchorMin"] = {0, 0};
  j["anchorMax"] = {1, 1};
  j["size"] = {0, 0};
  return j;
}

J Button(const std::string& name, const std::string& sprite, J pos, J size, const std::string& label, int fontSize) {
  J b = Node(name, {{"type", "button"}, {"pos", pos}, {"size", size}, {"sprite", sprite}});
  // The label is 40 units narrower than the button: a 440 wide button gets a 400 wide label. size
  // must be an array that starts with a number, or get throws. J::array makes sure that a single
  // child is still written as a list.
  b["children"] = J::array({Text("Label", label, fontSize, "#FFFFFF", {0, 8}, {size[0].get<int>() - 40, 90})});
  return b;
}

J Particles(J pos) {
  // The node name is fixed, so two of these under one parent would share it. The burst isn't set
  // to play by itself, and its last colour has alpha 00, so the stars fade out.
  return Node("glow01", {{"type", "particles"}, {"pos", pos}, {"size", {10, 10}}, {"burst", 48}, {"lifetime", 1.3},
                         {"lifetimeRandom", 0.4}, {"speed", {260, 620}}, {"angle", 90}, {"spread", 360},
                         {"gravity", 420}, {"startSize", 34}, {"endSize", 8}, {"startColor", "#FFE27AFF"},
                         {"endColor", "#FFFFFF00"}, {"sprite", "Game/particle_star"}, {"playOnAwake", false},
                         {"seed", 11}});
}

J Dim() {
  // A black sheet of alpha D8, about 85 percent. Both popups put it first among their children, so
  // that their content lies over it.
  J d = Stretch(Node("Dim", {{"type", "image"}}));
  d["color"] = "#000000D8";
  d["raycast"] = true;
  return d;
}

// Calendar cell i (0-based) of the 7-column grid: four marks, each with its day number.
J Cell(int i) {
  const int col = i % 7, row = i / 7;
  // Names count from 1 and y grows upwards, the reverse of cairo, so later rows subtract. For i =
  // 16, column 2 and row 2, the cell is "17" at (-134, 0). With cells of 120 at steps of 134,
  // seven columns and five rows fill the 924 x 656 of DateList exactly.
  J cell = Node(std::to_string(i + 1), {{"type", "button"}, {"pos", {-402 + col * 134, 268 - row * 134}},
                                        {"size", {120, 120}}});
  // A future day's number sits higher, clear of the padlock drawn under it.
  auto mark = [&](const char* name, const char* sprite, const char* colour, bool active, float numY = 4) {
    J m = Stretch(Node(name, {{"type", "image"}, {"sprite", sprite}}));
    // The key is written for hidden marks alone; a node without it counts as shown.
    if (!active) m["active"] = false;
    m["children"] = J::array({Text("num", std::to_string(i + 1), 48, colour, {0, numY}, {110, 80})});
    return m;
  };
  J today = Node("today", {{"type", "image"}, {"anchor", {0.5, 0}}, {"pos", {0, 22}}, {"size", {104, 36}},
                           {"sprite", "UI/plate_gold"}, {"active", false}});
  today["children"] = J::array({Text("Label", "TODAY", 24, "#FFFFFF", {0, 0}, {100, 32})});
  // The four marks lie on top of each other over the whole cell, and just "icon" starts out shown.
  // Each has its own copy of the day number, so switching marks changes the number's colour and
  // height as well.
  cell["children"] = J::array({mark("icon", "UI/day_cell", "#24324F", true),
                               mark("iconh", "Daily/day_future", "#7B8494", false, 16),
                               mark("select", "UI/day_today", "#24324F", false),
                               mark("iconf", "UI/day_done", "#15762E", false), today});
  return cell;
}

J Box(int i) {
  // One number serves the node name and the three sprite names: i = 0 gives "box1" with
  // "Daily/box1", "Daily/box1_ready" and "Daily/box1_open".
  const std::string n = std::to_string(i + 1);
  J b = Node("box" + n, {{"type", "button"}, {"pos", {0, 95}}, {"size", {150, 150}}});
  // The node names don't match the sprite suffixes: "icon" is the ready picture, "iconh" the
  // closed one and "iconf" the opened one. The closed one alone starts out shown.
  J icon = Stretch(Image("icon", "Daily/box" + n + "_ready", {0, 0}, {0, 0}));
  icon["active"] = false;
  // Keys are pairs of time and value. The box shakes for 0.5 and rests until 1.6, and each track
  // ends on the value it began with, so the loop has no jump. The text is parsed when the
  // generator runs, so a slip in it shows up then and not when compiling.
  icon["animation"] = J::parse(R"({"clips": {"idle": {"loop": "loop", "interp": "smooth", "tracks": [
      {"property": "rotation", "keys": [[0, 0], [0.1, -9], [0.2, 9], [0.3, -7], [0.4, 7], [0.5, 0], [1.6, 0]]},
      {"property": "scale", "keys": [[0, 1], [0.25, 1.08], [0.5, 1], [1.6, 1]]}]}}})");
  J closed = Stretch(Image("iconh", "Daily/box" + n, {0, 0}, {0, 0}));
  J opened = Stretch(Image("iconf", "Daily/box" + n + "_open", {0, 0}, {0, 0}));
  opened["active"] = false;
  b["children"] = J::array({closed, icon, opened, Text("num", "0days", 30, "#FFFFFF", {0, -142}, {160, 40})});
  return b;
}

J ChallengesPanel() {
  // Builds the page from the inside out, since adding a node to a list copies it: later changes to
  // the local variable would not reach the tree. InfoPanel, Waiting, NoInternet and LockLevel are
  // all written as inactive, so the page shows nothing until one of them is switched on.
  J root = Stretch(Node("ChallengesPanel", {{"type", "DailyChallengePanelItem"}}));
  J center = Node("Center", {{"size", {1080, 1320}}});

  J ribbon = Image("DateRibbon", "UI/ribbon_blue", {0, 585}, {720, 150});
  ribbon["children"] = J::array({Text("DateText", "", 56, "#FFFFFF", {0, 8}, {640, 90})});

  J info = Stretch(Node("InfoPanel"));
  info["active"] = false;
  J panel = Image("CalendarBg", "UI/panel_inner", {0, 198}, {1000, 776});
  J list = Node("DateList", {{"pos", {0, 162}}, {"size", {924, 656}}});
  list["children"] = J::array();
  // Always 31 cells, whatever the month; the fifth row holds the last three.
  for (int i = 0; i < 31; ++i) list["children"].push_back(Cell(i));

  // The bar is 800 wide around x = 40, so it runs from -360 to 440. The goal badge ends at -430 +
  // 65 = -365, just left of its start.
  J slider = Node("Slider", {{"type", "slider"}, {"pos", {40, -380}}, {"size", {800, 44}}, {"min", 0}, {"max", 25},
                             {"value", 0}, {"interactable", false}});
  slider["children"] = J::array({Stretch(Image("Track", "UI/progress_back", {0, 0}, {0, 0})),
                                 Stretch(Image("Fill", "UI/progress_fill", {0, 0}, {0, 0}))});
  J goal = Image("Goal", "Daily/goal", {-430, -380}, {130, 130});
  goal["children"] = J::array({Text("MineCount", "0", 44, "#8C5A05", {0, -4}, {90, 60})});
  // Same position and width as the slider, so an x inside this node means the same place along the
  // bar.
  J boxes = Node("BoxsParent", {{"pos", {40, -380}}, {"size", {800, 0}}});
  boxes["children"] = J::array();
  for (int i = 0; i < 4; ++i) boxes["children"].push_back(Box(i));

  J bubble = Image("BoxsReward", "Daily/bubble", {0, 250}, {480, 240});
  bubble["active"] = false;
  bubble["children"] = J::array();
  for (int k = 0; k < 3; ++k) {
    // The slots "0", "1" and "2" stand at x = -150, 0 and 150. All begin with the coin picture and
    // a count of 0.
    J slot = Image(std::to_string(k), "UI/coin", {(k - 1) * 150, 40}, {100, 100});
    slot["children"] = J::array({Text("count", "0", 36, "#24324F", {0, -78}, {150, 50})});
    bubble["children"].push_back(slot);
  }
  J rewards = Node("Rewards", {{"active", false}});
  rewards["children"] = J::array({Image("Coin", "UI/coin", {0, 0}, {100, 100}), Image("Tube", "UI/addtube", {0, 0}, {100, 100}),
                                  Image("Undo", "UI/undo", {0, 0}, {100, 100})});
  J play = Button("CliamBtn", "UI/btn_green", {0, -560}, {440, 150}, "PLAY", 52);
  // Shares the play button's place, so the two must not be shown together; this one starts hidden.
  J done = Button("CliamNo", "UI/btn_grey", {0, -560}, {640, 150}, "COME BACK TOMORROW", 40);
  done["active"] = false;
  done["raycast"] = true;
  J move = Image("MoveIcon", "Daily/mark", {0, 0}, {96, 96});
  move["active"] = false;
  // Later children lie over earlier ones. The bubble and the flying mark come last so that the
  // calendar, bar and boxes don't cover them.
  info["children"] = J::array({panel, ribbon, list, slider, goal, boxes, play, done, rewards, bubble, move});

  J waiting = Node("Waiting", {{"size", {800, 320}}, {"active", false}});
  waiting["children"] = J::array({Image("Spinner", "Daily/spinner", {0, 60}, {140, 140}),
                                  Text("Label", "Getting today's date...", 40, "#FFFFFF", {0, -70}, {800, 60})});

  // Starts hidden like the waiting node, and sits beside it and InfoPanel under Center, so each of
  // the three can be switched without touching the others.
  J offline = Image("NoInternet", "UI/dialog_frame", {0, 40}, {860, 640});
  offline["active"] = false;
  offline["raycast"] = true;
  J hint = Text("Hint", "Today's date comes from the internet.", 32, "#6B7A99", {0, -40}, {760, 60}, false);
  offline["children"] = J::array({Image("Icon", "Daily/no_internet", {0, 170}, {200, 200}),
                                  Text("Title", "No internet connection", 48, "#24324F", {0, 40}, {760, 70}), hint,
                                  Button("Retry", "UI/btn_blue", {0, -200}, {360, 140}, "RETRY", 48)});
  center["children"] = J::array({info, waiting, offline});

  J lock = Stretch(Node("LockLevel", {{"type", "image"}, {"color", "#000000A0"}, {"raycast", true}}));
  lock["active"] = false;
  J plate = Image("Plate", "UI/dialog_frame", {0, 0}, {860, 600});
  plate["children"] = J::array({Image("Lock", "UI/lock", {0, 110}, {200, 200}),
                                Text("Text", "Reach level 42", 56, "#24324F", {0, -50}, {760, 80}),
                                Text("Hint", "to unlock the daily challenge", 36, "#6B7A99", {0, -130}, {760, 60}, false)});
  lock["children"] = J::array({plate});

  // The lock sheet follows the page content and is stretched over the whole root, so it covers
  // everything when shown.
  root["children"] = J::array({center, lock});
  return root;
}

J CoinPlate() {
  // The position is a default; DailyWinPanel overwrites it.
  J plate = Node("CoinBtn", {{"type", "button"}, {"pos", {330, 560}}, {"size", {260, 100}}, {"sprite", "UI/plate_dark"}});
  J icon = Image("Coin", "UI/coin", {52, 0}, {84, 84});
  icon["anchor"] = {0, 0.5};
  J count = Text("CoinCount", "0", 44, "#FFE27A", {44, 0}, {156, 70});
  count["fit"] = true;
  plate["children"] = J::array({icon, count});
  return plate;
}

J DailyWinPanel() {
  J root = Stretch(Node("DailyWinPanel"));
  // Kept clear of the level screen's top bar (the popup opens over the board).
  J content = Node("Content", {{"type", "fitbox"}, {"size", {1080, 1920}}, {"extent", {775, -410}}, {"keepTop", 340}});
  // One card behind everything, so the popup reads as one piece over the dimmed board.
  J card = Image("Card", "UI/card_win", {0, 145}, {980, 1110});
  // Halo, glow, star burst and badge all use the centre (0, 330); move one and the others have to
  // move with it.
  J halo = Image("HG", "UI/halo", {0, 330}, {760, 760});
  halo["color"] = "#FFFFFFC0";
  J ribbon = Image("Ribbon", "UI/ribbon_red", {0, 700}, {720, 150});
  ribbon["children"] = J::array({Text("Title", "Challenge Complete!", 44, "#FFFFFF", {0, 8}, {600, 80})});
  J bottom = Node("Bottom", {{"pos", {0, -300}}, {"size", {900, 420}}});
  bottom["children"] = J::array({Button("ClaimBtn", "UI/btn_green", {0, 0}, {420, 150}, "CLAIM", 52)});
  J coins = CoinPlate();
  coins["pos"] = {310, 560};  // inside the card
  // Confetti raining from above the card for a moment (played with the win cue).
  J confetti = J::parse(R"({"name": "Confetti", "type": "particles", "pos": [0, 1010], "size": [10, 10],
      "box": [1080, 40], "burst": 0, "rate": 80, "duration": 1.4, "lifetime": 3.8, "lifetimeRandom": 0.6,
      "speed": [60, 240], "angle": -90, "spread": 80, "gravity": 700, "drag": 1.4, "startSize": 34,
      "endSize": 30, "aspect": 0.6, "spin": [120, 420], "flip": [0.7, 2.0], "sprite": "Game/confetti",
      "startColor": "#FFFFFFFF", "endColor": "#FFFFFF00", "playOnAwake": false, "seed": 11,
      "colors": ["#FF4D6D", "#FFC233", "#3DDC84", "#33B5FF", "#B36BFF", "#FF8A3D", "#FFFFFF"]})");
  // The order is the stacking order: card at the back, then the lights and the star burst behind
  // the badge, and the confetti in front of everything.
  content["children"] = J::array({card, halo, Image("Glow", "UI/glow", {0, 330}, {440, 440}), Particles({0, 330}),
                                  Image("Badge", "Daily/win_badge", {0, 330}, {320, 320}), ribbon,
                                  Text("Text", "Your day is marked on the calendar", 40, "#FFFFFF", {0, 60}, {900, 70}),
                                  bottom, coins, confetti});
  root["children"] = J::array({Dim(), content});
  return root;
}

J OpenBoxPanel() {
  // What each reward id gives (the game's reward table): coins, extra tubes, undos.
  const int goods[9][3] = {{200, 1, 5}, {100, 1, 0}, {50, 0, 2}, {30, 0, 0}, {10, 0, 0},
                           {150, 0, 0}, {150, 1, 0}, {200, 1, 5}, {300, 2, 10}};
  J root = Stretch(Node("OpenBoxPanel"));
  J content = Node("Content", {{"type", "fitbox"}, {"size", {1080, 1920}}, {"extent", {775, -595}}, {"keepTop", 340}});
  J light = Image("BoxLight", "UI/halo", {0, 260}, {760, 760});
  light["color"] = "#FFFFFFC0";
  J box = Image("Box", "UI/chest_closed", {0, 260}, {360, 360});
  // The closed chest shakes until 0.4 and then fades out by 0.5. The open chest below sits in the
  // same place and fades in over the same span, so the two timings have to be changed together.
  box["animation"] = J::parse(R"({"clips": {"open": {"loop": "once", "tracks": [
      {"property": "rotation", "keys": [[0, 0], [0.08, -8], [0.16, 8], [0.24, -8], [0.32, 8], [0.4, 0]]},
      {"property": "alpha", "keys": [[0, 1], [0.4, 1], [0.5, 0]]}]}}, "autoplay": "open"})");
  J open = Image("Open", "UI/chest_open", {0, 260}, {360, 360});
  // Stays at 0.8 size while invisible, grows past full size to 1.08 at 0.6 and settles at 1 by
  // 0.75, which gives the opening a small bounce.
  open["animation"] = J::parse(R"({"clips": {"open": {"loop": "once", "tracks": [
      {"property": "alpha", "keys": [[0, 0], [0.4, 0], [0.5, 1]]},
      {"property": "scale", "keys": [[0, 0.8], [0.4, 0.8], [0.6, 1.08], [0.75, 1]]}]}}, "autoplay": "open"})");
  J item = Image("Item", "UI/ribbon_blue", {0, 700}, {720, 150});
  item["children"] = J::array({Text("ItemCount", "Box opened!", 52, "#FFFFFF", {0, 8}, {640, 80})});
  J prizes = Node("rewardsObj", {{"pos", {0, -150}}, {"size", {1000, 240}}});
  prizes["children"] = J::array();
  const char* icons[3] = {"UI/coin", "UI/addtube", "UI/undo"};
  for (int id = 0; id < 9; ++id) {
    // All nine rows fill the same area and start hidden. The row's name is the reward id, so the
    // one to show can be found by number; two shown at once would lie over each other.
    J row = Stretch(Node(std::to_string(id), {{"type", "hlayout"}, {"spacing", 40}, {"childAlign", "center"}}));
    row["active"] = false;
    row["children"] = J::array();
    for (int k = 0; k < 3; ++k) {
      // An amount of 0 gets no node at all, so the row has no empty place. Id 2 with {50, 0, 2}
      // gives "Coins" with x50 and "Undos" with x2, and id 3 gives coins alone.
      if (goods[id][k] == 0) continue;
      J prize = Node(k == 0 ? "Coins" : k == 1 ? "Tubes" : "Undos", {{"size", {220, 240}}});
      prize["children"] = J::array({Image("Icon", icons[k], {0, 40}, {150, 150}),
                                    Text("Count", "x" + std::to_string(goods[id][k]), 52, "#FFE27A", {0, -80}, {220, 70})});
      row["children"].push_back(prize);
    }
    prizes["children"].push_back(row);
  }
  J bottom = Button("Continue", "UI/btn_green", {0, -520}, {440, 150}, "CONTINUE", 52);
  // The closed and the open chest are both active from the start; their alpha tracks decide which
  // one is seen.
  content["children"] = J::array({light, Particles({0, 260}), box, open, item, prizes, bottom});
  root["children"] = J::array({Dim(), content});
  return root;
}

}  // namespace

// Writes the sprites first, then the three layouts that refer to them by name. Each layout is
// stored under the same name as its root node, so the two should be kept alike.
void gen_daily(Output& out) {
  gen_sprites(out);
  out.layout("ChallengesPanel", ChallengesPanel(), "Home page 1: the daily challenge calendar, boxes and bar");
  out.layout("DailyWinPanel", DailyWinPanel(), "Popup after a daily level is won");
  out.layout("OpenBoxPanel", OpenBoxPanel(), "Popup of an opened challenge box with its prizes");
}

}  // namespace art
