// The window and viewport extents of a device context, as the system has them: in MM_ISOTROPIC
// and MM_ANISOTROPIC a window extent of x logical units shows as a viewport extent of x device
// units, so that a view laid out in screen pixels keeps its size on a printer of finer dots. The
// previous extent goes to lpsz when it is given; a zero extent is refused.
#pragma once

#include "platform/afx/wnd/WinUser.h"

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
