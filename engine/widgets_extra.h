// Extra widgets, one file each: toggles, sliders, text input, layout groups, scroll views,
// recycling grids and particle bursts. This header includes them all and registers their
// template types. Basic widgets (Image, Text, Button) live in engine/widgets.h.
//
// Files
//   engine/listeners.h        small listener list shared by the widgets
//   engine/toggle.h           Toggle (on/off button) and ToggleGroup (keeps one of them on)
//   engine/slider.h           Slider: value in [min, max] shown through "Fill" and "Handle"
//   engine/input_field.h      InputField: one line of typed text; UTF-8 helpers
//   engine/layout_group.h     HLayout / VLayout: place active children in a row or a column
//   engine/scroll_view.h      ScrollView: clipped viewport; drag, inertia, elastic bounds, paging
//   engine/grid_view.h        GridView: recycling list/grid on a ScrollView
//   engine/particle_effect.h  ParticleEffect: deterministic burst of squares or sprites
// Template members of each type are listed in its own header.
#pragma once

#include "engine/grid_view.h"
#include "engine/input_field.h"
#include "engine/layout_group.h"
#include "engine/listeners.h"
#include "engine/particle_effect.h"
#include "engine/scroll_view.h"
#include "engine/slider.h"
#include "engine/toggle.h"

namespace eng {

// Registers "toggle", "togglegroup", "slider", "input", "hlayout", "vlayout", "scroll", "grid"
// and "particles" for templates. Called once by the template builder's built-in registration.
void RegisterExtraWidgetTypes();

}  // namespace eng
