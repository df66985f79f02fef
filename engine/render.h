// Walking the tree each frame: per-node updates, layout rebuilds, the draw list, hit tests.
#pragma once

#include "engine/draw.h"
#include "engine/node.h"

namespace eng {

// Calls Update(dt) and steps animations on every active node, in tree order. Returns the game
// seconds until the soonest playing animation changes what it shows again (0: it changes every
// frame; infinity: none will).
double UpdateTree(Node& root, float dt);
// Rebuilds every dirty layout (parents before children).
void RebuildLayouts(Node& root);
// Appends what the active part of the tree draws, in tree order.
void BuildDrawList(const Node& root, DrawList& list);
// Topmost active raycast target under a world point (reverse draw order, honouring clipping
// and HitTest overrides); null when nothing takes the tap.
Node* HitTestTree(Node& root, Vec2 world);

}  // namespace eng
