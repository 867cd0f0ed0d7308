// The marks of check boxes and radio buttons under the toolkit's built-in theme.
#pragma once

namespace afxwnd {

// Under the toolkit's built-in theme, has the marks of checked boxes and radio buttons drawn
// from the theme's own marks as bitmaps instead of as vector images: they look the same, and
// the program's first check box no longer loads the vector image library (several megabytes of
// memory and about a tenth of the program's start). The bitmaps are written once into the
// user's cache folder; without it, and under any other theme, the marks stay as the theme has
// them. A change of theme is followed. Call once the toolkit has started.
void UseBitmapMarksUnderBuiltInTheme();

// Whether the bitmap marks are in use now.
bool BitmapMarksInUse();

// Takes the bitmap marks back (the theme's own marks again), or puts them back; for tests that
// hold the two against each other.
void SetBitmapMarksForTest(bool use);

} // namespace afxwnd
