// The on-screen notice of a save that failed: a strip at the top of the window saying
// "Progress could not be saved: <why>", above everything open, for kSaveNoticeSeconds (each
// failed save shows it again) or until a save succeeds. Taps pass through it. Without an app
// (tools, some tests) only the log line remains.
#pragma once

#include <string>

namespace prismora {

// The notice's node name (a top-level child of the canvas).
inline constexpr const char* kSaveNoticeNode = "SaveNotice";
inline constexpr float kSaveNoticeSeconds = 6.f;

// Shows (or updates) the notice.
void ShowSaveNotice(const std::string& why);
// Removes the notice when one is shown.
void HideSaveNotice();

}  // namespace prismora
