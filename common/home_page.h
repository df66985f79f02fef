// A page of the home screen's pager, and what a page may ask of the home screen.
//
// The home screen makes each page the first time it comes into view: it builds the page's
// layout template ("LevelsPanel", "ChallengesPanel", "HomePanel", "CollectionPanel",
// "RankPanel") and names the root node with the page index. The template's root node is of a
// node type that the page's folder registers with eng::RegisterNodeType under the page class
// name ("LevelsPanelItem", "DailyChallengePanelItem", "HomePanelItem", "CollectionPanelItem",
// "RankPanelItem"), so the built root is the page object itself. The home screen needs no page
// class, and a page needs nothing of the home screen beyond HomeHub.
#pragma once

#include <cstdint>

#include "engine/node.h"

namespace eng {
class ScrollView;
}

namespace prismora {

// The home screen as its pages see it.
class HomeHub {
 public:
  virtual ~HomeHub() = default;
  // The day of the year just won in a daily challenge (0: none); the challenge page reads it once
  // and clears it.
  virtual int32_t dailyCollect() const = 0;
  virtual void ClearDailyCollect() = 0;
  // Closes the home screen (a level starts from one of its pages).
  virtual void CloseHome() = 0;
  // The pager, for drag hand-over from an inner list.
  virtual eng::ScrollView* Pager() = 0;
};

// Base of the five page classes. Every hook runs on the main thread; handlers registered with the
// page's token() die with the page.
class HomePageItem : public eng::Node {
 public:
  using eng::Node::Node;
  // Once, after the page was built from its template and placed in the pager.
  virtual void OnPageCreated(HomeHub& hub) {}
  // Each time the page becomes the pager's current page (also right after creation when the
  // home screen opens on it).
  virtual void OnPageShown() {}
  // When another page becomes the current page.
  virtual void OnPageHidden() {}
  // The inner vertical list whose horizontal drags go to the pager, or null (pages 0-2).
  virtual eng::ScrollView* InnerList() { return nullptr; }
};

}  // namespace prismora
