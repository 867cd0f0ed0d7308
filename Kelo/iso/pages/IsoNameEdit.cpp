/*
 * Keeps a name edit within the characters of a chosen set. ChooseSet works out m_allowed, which
 * OnChar uses to judge each typed key and ShowFitted uses to rewrite a whole text. Setup has to
 * come first, as it attaches the control and sets the flags, set and limit that the rest rely on.
 * Texts pass through UTF-32 so that fitting counts characters and not bytes.
 */
#include "Kelo/iso/pages/IsoNameEdit.h"

#include "Kelo/iso/IsoNameChars.h"

namespace {

// The lead byte decides the length: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Each branch checks that
// enough bytes remain, and a last byte standing alone keeps its own value with length 1, so the
// loop moves on and stays inside the string.
std::u32string ToU32(const std::string& b) {
    std::u32string out;
    for (size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        char32_t cp = c;
        size_t len = 1;
        if (c >= 0xF0 && i + 3 < b.size()) {
            cp = ((c & 0x07u) << 18) | ((b[i + 1] & 0x3Fu) << 12) | ((b[i + 2] & 0x3Fu) << 6) |
                 (b[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < b.size()) {
            cp = ((c & 0x0Fu) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < b.size()) {
            cp = ((c & 0x1Fu) << 6) | (b[i + 1] & 0x3Fu);
            len = 2;
        }
        out += cp;
        i += len;
    }
    return out;
}

std::string ToUtf8(const std::u32string& t) {
    std::string s;
    for (char32_t c : t) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

} // namespace

BEGIN_MESSAGE_MAP(CIsoNameEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CIsoNameEdit::ChooseSet(int charset, BOOL dCharacters) {
    m_nCharset = charset;
    m_bDCharacters = dCharacters;
    // The dot and the semicolon are passed on only together with d-characters; without them both
    // flags are ignored.
    m_allowed = IdentifierCharacters(charset, dCharacters != FALSE, dCharacters && m_bAllowDot,
                                     dCharacters && m_bAllowSemicolon);
}

BOOL CIsoNameEdit::Setup(UINT nID, CWnd* pParent, int limit, int charset, BOOL dCharacters,
                         BOOL allowDot, BOOL allowSemicolon) {
    if (!pParent || !SubclassDlgItem(nID, pParent))
        return FALSE;
    // Both flags are stored before ChooseSet, which reads them.
    m_bAllowDot = allowDot;
    m_bAllowSemicolon = allowSemicolon;
    ChooseSet(charset, dCharacters);
    if (charset == 0)
        ModifyStyle(0, ES_UPPERCASE);
    SetLimit(limit);
    return TRUE;
}

void CIsoNameEdit::SetCharset(const CString& text, int charset) {
    if (charset == m_nCharset)
        return;
    // The new set must be in place before ShowFitted, which fits the text against m_nCharset and
    // m_allowed as they stand.
    ChooseSet(charset, m_bDCharacters);
    if (charset == 0)
        ModifyStyle(0, ES_UPPERCASE);
    else if (charset == 2)
        ModifyStyle(ES_UPPERCASE, 0);
    ShowFitted(text);
}

void CIsoNameEdit::ShowFitted(const CString& text) {
    const std::u32string fitted =
        FitIdentifierToCharset(ToU32(text.Str()), m_nCharset, m_allowed, m_nLimit);
    SetWindowText(CString(ToUtf8(fitted).c_str()));
}

void CIsoNameEdit::SetLimit(int limit) {
    m_nLimit = limit;
    LimitText(limit);
}

void CIsoNameEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    const char32_t key = IdentifierKey(m_allowed, static_cast<char32_t>(nChar));
    if (key == 0) {
        ++m_nRefusals;
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Control characters such as backspace (8) pass through without setting the modified flag
    // here.
    if (key >= 0x20)
        m_bModified = TRUE;
    // If the set has 'A' but not 'a', a typed 'a' is entered as 'A' by ReplaceSel. Returning
    // afterwards keeps CEdit::OnChar from adding the small letter too.
    if (key != static_cast<char32_t>(nChar)) {
        // The set has the capital only.
        ReplaceSel(CString(ToUtf8(std::u32string(1, key)).c_str()));
        return;
    }
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}
