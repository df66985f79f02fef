// web_platform.h - what only the browser build has (engine/web_platform.cpp).
//
//   RunWebLoop(app)     the game's loop in the page: one frame per animation frame of the
//                       browser (which paces it like vsync and stops it in a hidden tab). Between
//                       frames it runs the scripts the page hands in (window.prismora.script),
//                       the same commands as --script, without quitting at their end.
//   WebPersistRecord()  copies the record folder to IndexedDB (after each commit). A copy still
//                       running when the next is asked for is followed by one more, never
//                       overlapped; the page can wait for it (window.prismora.saved()).
#pragma once

namespace eng {

class App;

void RunWebLoop(App& app);
// Seconds the loop has spent waiting for the browser's frames so far (scripts time frames
// without it).
double WebDisplayWaitSeconds();
void WebPersistRecord();

}  // namespace eng
