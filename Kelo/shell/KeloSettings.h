// The program's options, as the application keeps them while it runs: read from the registry
// store at start-up, written back at exit. The sections "Image", "Cache", "General",
// "SaveTrackOptions", "DiscCopy", "Language" and "Settings" belong here; the drive sections and
// the window placement are kept by their own parts.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

class CProfileStore;

class CKeloSettings {
public:
    // Reads every value (a missing or mistyped one gives its default) and applies the checks:
    // a cache folder that cannot take a file becomes the temporary folder, the shell icons and
    // Joliet follow the system, an empty working folder becomes the personal folder.
    void Load(const CProfileStore& store);
    // Writes every value back, the sizes in KB again.
    void Save(CProfileStore& store) const;

    // "Image"
    CString m_strImagePath;
    // "Cache"; the sizes are held in bytes.
    CString m_strCachePath;
    int m_bCacheAll = 0;
    int m_bCacheUse = 0;
    int m_bCacheNetDrives = 0;
    DWORD m_nMaxFileSize = 0;
    DWORD m_nMaxCacheSize = 0;
    // "General"
    int m_bStartWithNew = 0;
    int m_bStartWithIso = 0;
    int m_bDisplayShellIcons = 0;
    int m_bPrintOrSaveLog = 0;
    int m_bJoliet = 0;
    int m_bMode2XA = 0;
    int m_nMultisessionType = 0;
    int m_bMultisessionReplace = 0;
    int m_bMultisessionRemove = 0;
    int m_bMultisessionAdd = 0;
    int m_nMultisessionReplaceType = 0;
    int m_bMultisessionAsk = 0;
    // "SaveTrackOptions"
    int m_bTrackJitterCorrection = 0;
    int m_bTrackIgnoreReadErr = 0;
    int m_nTrackSlowDown = 0;
    int m_bTrackReadAudioSub = 0;
    int m_nTrackRetries = 0;
    int m_nTrackReadSpeed = 0;
    // "DiscCopy"
    int m_nCopyReadSpeed = 0;
    int m_bCopyDeleteImage = 0;
    int m_bCopyOnTheFly = 0;
    int m_nCopyRetries = 0;
    int m_bCopyAbortReadDataErr = 0;
    int m_nCopyReadMode1Option = 0;
    int m_nCopyReadMode2Option = 0;
    int m_bCopyReadDASub = 0;
    int m_bCopyIgnoreReadDAErr = 0;
    int m_bCopyJitterCorrection = 0;
    // "Language"
    CString m_strLanguage;
    // "Settings"
    CString m_strWorkingDir;
    int m_nOpenFilterIndex = 0;
    CString m_strBrowserDir;
    // The file browser's font as text (face;height;weight;italic); empty for the default one.
    CString m_strBrowserFont;
    CString m_strTrackSaveDir;
};

// The personal folder of the user: the shell folder "Personal" of the registry store, else the
// home folder, else the root.
CString GetPersonalFolder();
