// The four catalogue tables. Their rows are design data, written out here so every build makes
// the same bytes; verify checks them against the rules the game relies on.
#include "tools/content/content.h"

namespace prismora::content {

namespace {

using ojson = nlohmann::ordered_json;

// Collectibles: Id = kind * 1000 + serial (serials name the art), the level to win first, and
// the way: coins (> 0), a rewarded advert (0) or free (-1). The four defaults are free at 0.
struct Item {
  int id, level, coin;
};
const Item kCollection[] = {
    // themes (serials 1..5)
    {1001, 0, -1}, {1002, 15, 300}, {1003, 30, 0}, {1004, 50, 800}, {1005, 80, -1},
    // tube sets (1..6)
    {2001, 0, -1}, {2002, 8, 0}, {2003, 20, 500}, {2004, 35, 0}, {2005, 60, 1000}, {2006, 100, -1},
    // ball sets (1..6)
    {3001, 0, -1}, {3002, 5, -1}, {3003, 12, 300}, {3004, 25, 0}, {3005, 45, 800}, {3006, 70, 0},
    // backgrounds (1..8)
    {4001, 0, -1}, {4002, 3, -1}, {4003, 10, 0}, {4004, 18, 200}, {4005, 28, 0}, {4006, 40, 600},
    {4007, 55, 0}, {4008, 90, 1200},
};

// Shop slots 1..7: prop packs, the no-ads product (row 4), coin packs. The product ids are the
// ones the purchase delivery knows; the packs' props are fixed by the delivery, Prop/PropCount
// only describe them.
struct Product {
  int id;
  const char* product;
  const char* prop;
  const char* count;
  int coins;
};
const Product kShop[] = {
    {1, "special_pack", "Undo,Tube", "1,1", 500},
    {2, "mega_pack", "Undo,Tube", "5,5", 1500},
    {3, "super_pack", "Undo,Tube", "10,10", 4000},
    {4, "no_ads", "", "", 0},
    {5, "1000coins", "", "", 1000},
    {6, "3500coins", "", "", 3500},
    {7, "8000coins", "", "", 8000},
};

// The wheel's eight slots in order; slot 8 is the bonus (a list of pairs).
struct Slot {
  int id;
  const char* reward;
  int weight;
};
const Slot kSpin[] = {
    {1, "Coin,50", 25}, {2, "Undo,1", 15}, {3, "Coin,100", 15}, {4, "Tube,1", 10},
    {5, "Coin,30", 20}, {6, "Undo,2", 8},  {7, "Coin,200", 5},  {8, "Coin,300;Tube,1;Undo,2", 2},
};

// The daily challenge's four boxes: days won in the month and the preview of what box i's
// opening grants (reward ids 5..8 of the reward table). The last Num (25) fits every month.
struct Box {
  int id, num;
  const char* rewards;
};
const Box kBoxes[] = {
    {1, 3, "Coin,150"},
    {2, 8, "Coin,150;Tube,1"},
    {3, 15, "Coin,200;Tube,1;Undo,5"},
    {4, 25, "Coin,300;Tube,2;Undo,10"},
};

}  // namespace

std::vector<BuiltTable> BuildCatalogues() {
  std::vector<BuiltTable> out;
  std::vector<ojson> rows;
  for (const Item& i : kCollection) rows.push_back({{"Id", i.id}, {"UnlockLevel", i.level}, {"UnlockCoin", i.coin}});
  out.push_back({"Collection", TableText(rows), {}});
  rows.clear();
  for (const Product& p : kShop)
    rows.push_back({{"Id", p.id}, {"ProductId", p.product}, {"Prop", p.prop}, {"PropCount", p.count},
                    {"CoinCount", p.coins}});
  out.push_back({"Shop", TableText(rows), {}});
  rows.clear();
  for (const Slot& s : kSpin) rows.push_back({{"Id", s.id}, {"Reward", s.reward}, {"Weight", s.weight}});
  out.push_back({"Spin", TableText(rows), {}});
  rows.clear();
  for (const Box& b : kBoxes) rows.push_back({{"Id", b.id}, {"Num", b.num}, {"Rewards", b.rewards}});
  out.push_back({"ChallengeReward", TableText(rows), {}});
  return out;
}

}  // namespace prismora::content
