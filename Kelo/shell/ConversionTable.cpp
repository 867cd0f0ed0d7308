#include "Kelo/shell/ConversionTable.h"

#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CFile.h"
#include "platform/win32/ReplacementFile.h"

namespace {

void BuildBuiltIns(CStringArray& texts, CStringArray& abbreviations) {
    static const char* const kPairs[][2] = {
        {"ö", "oe"}, {"Ö", "OE"}, {"ä", "ae"}, {"Ä", "AE"}, {"ü", "ue"}, {"Ü", "UE"}, {"ß", "ss"},
    };
    texts.RemoveAll();
    abbreviations.RemoveAll();
    for (const auto& pair : kPairs) {
        texts.Add(pair[0]);
        abbreviations.Add(pair[1]);
    }
}

} // namespace

BOOL CConversionTable::Load(LPCSTR path) {
    BOOL ok = FALSE;
    CFile file;
    if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        CStringArray texts;
        CStringArray abbreviations;
        BYTE flag = 0;
        try {
            CArchive ar(&file, CArchive::load, 4096);
            texts.Serialize(ar);
            abbreviations.Serialize(ar);
            ar >> flag;
            ar.Close();
            // A damaged file whose lists differ in length is not taken.
            if (texts.GetSize() == abbreviations.GetSize()) {
                m_texts.RemoveAll();
                m_abbreviations.RemoveAll();
                for (int i = 0; i < texts.GetSize(); ++i) {
                    m_texts.Add(texts[i]);
                    m_abbreviations.Add(abbreviations[i]);
                }
                m_bAllowDosCharacters = flag ? 1 : 0;
                ok = TRUE;
            }
        } catch (CException* e) {
            e->Delete();
        }
        file.Abort();
    }
    BuildBuiltIns(m_builtInTexts, m_builtInAbbreviations);
    return ok;
}

BOOL CConversionTable::Save(LPCSTR path, CString* problem) const {
    // The new table is written beside the file and takes its name only when whole: a full disk
    // or a killed program leaves the user's rules as they were.
    CReplacementFile replacement(path ? path : "");
    CFile file;
    try {
        if (!replacement.Made())
            CFileException::ThrowOsError(static_cast<LONG>(replacement.GetError()), path);
        CFileException opened;
        if (!file.Open(replacement.Path().c_str(), CFile::modeCreate | CFile::modeReadWrite,
                       &opened))
            CFileException::ThrowOsError(opened.m_lOsError, path);
        CArchive ar(&file, CArchive::store, 4096);
        const_cast<CStringArray&>(m_texts).Serialize(ar);
        const_cast<CStringArray&>(m_abbreviations).Serialize(ar);
        ar << static_cast<BYTE>(m_bAllowDosCharacters ? 1 : 0);
        ar.Close();
        file.Close();
        if (!replacement.Commit())
            CFileException::ThrowOsError(static_cast<LONG>(replacement.GetError()), path);
    } catch (CException* e) {
        if (auto* fe = dynamic_cast<CFileException*>(e))
            fe->m_strFileName = path; // the user's file, not the one beside it
        char text[512] = {};
        if (problem)
            *problem = e->GetErrorMessage(text, sizeof text) ? CString(text) : CString(path);
        e->Delete();
        file.Abort();
        replacement.Discard();
        return FALSE;
    }
    return TRUE;
}
