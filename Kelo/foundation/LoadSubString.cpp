#include "Kelo/foundation/LoadSubString.h"

void LoadSubString(CString& out, UINT id, int index, const char* p1, const char* p2) {
    CString text;
    if (p1 && p2)
        AfxFormatString2(text, id, p1, p2);
    else if (p1)
        AfxFormatString1(text, id, p1);
    else
        text.LoadString(id);

    out.Empty();
    if (index < 0)
        return;
    int start = 0;
    for (int part = 0; part < index; ++part) {
        int lineFeed = text.Find('\n', start);
        if (lineFeed < 0)
            return;
        start = lineFeed + 1;
    }
    int end = text.Find('\n', start);
    out = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

CString LoadStringOr(UINT id, const char* builtIn) {
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = builtIn;
    return text;
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

CString LoadTextOr(UINT id, const char* fallback) {
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}
