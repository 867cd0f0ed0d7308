// String resources: a text of the string table, one line of a multi-line one, and one with a
// built-in text.
#pragma once

#include "platform/afx/CString.h"

// Loads string resource id ("%1" replaced by p1 and "%2" by p2 when both are given, "%1" alone
// when only p1 is, plain when p1 is null), splits it at line feeds and gives part index (0 =
// the first) in out; an index beyond the last part, or a missing resource, gives "".
void LoadSubString(CString& out, UINT id, int index, const char* p1 = nullptr,
                   const char* p2 = nullptr);
// A text of the program's string table; where the table lacks it or holds it empty (a tool or a
// test with only the model linked), the built-in English text.
CString LoadStringOr(UINT id, const char* builtIn);
// A text of the program's string table; "" where the table lacks it.
CString LoadText(UINT id);
// A text of the program's string table; fallback where the table lacks it.
CString LoadTextOr(UINT id, const char* fallback);
