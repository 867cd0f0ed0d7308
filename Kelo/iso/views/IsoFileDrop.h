// What the file list of an ISO window takes from other windows: the private drag question of a
// window dragging over it, and the dropped-file list that a drop posts.
#pragma once

// A dragging window asks the window under the pointer: wParam 1 with lParam pointing at the
// pointer's screen position (the receiver converts it to its client coordinates in place) asks
// whether it takes drops; wParam 2 with lParam a document asks whether a drop moves (nonzero)
// or copies.
#ifndef WM_ISODRAGQUERY
#define WM_ISODRAGQUERY 0x0559
#endif
