// The user's rules for ISO 9660 names: texts and the abbreviations that replace them, the
// "Allow DOS Characters" flag, and the built-in pairs for the German umlauts. The file lies beside
// the program with the extension "CNV": the text list, the abbreviation list (each a string array
// of the class library's archive) and one byte for the flag.
#pragma once

#include "platform/afx/Arrays.h"
#include "platform/afx/CString.h"

class CConversionTable {
public:
    // Reads the lists and the flag; a missing or unreadable file leaves them as they are. The
    // built-in pairs are made again in every case. FALSE when the file could not be read.
    BOOL Load(LPCSTR path);
    // Writes the lists and the flag as the whole new file; FALSE when it could not be written,
    // with the file left as it was and, in problem, a message that names it.
    BOOL Save(LPCSTR path, CString* problem = nullptr) const;

    CStringArray m_texts;
    CStringArray m_abbreviations;
    int m_bAllowDosCharacters = 0;
    CStringArray m_builtInTexts;
    CStringArray m_builtInAbbreviations;
};
