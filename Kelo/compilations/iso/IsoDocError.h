// The records of the ISO document: the hand-off to writing (boot image, HFS partition, the
// multisession information file and stamp) and the refusals of adding (a file the disc format
// cannot hold, a folder that cannot take another entry, a name the compilation cannot keep, a
// folder that cannot be read, a folder deeper than a compilation holds) and the warnings of
// entries left out (no file or folder, a link back to a folder above); the refusal of an HFS
// partition that holds no whole HFS volume; and a folder of a continued disc that the reader
// refuses. Line 1 names the file, folder or partition.
#pragma once

#include "errlist/KeloError.h"

#include <string>

class CIsoDocError : public CKeloError {
public:
    static constexpr int kInfoFileWrite = -1;
    static constexpr int kInfoFileInsert = -2;
    static constexpr int kStamp = -3;
    static constexpr int kHybridRead = -4;
    static constexpr int kBootRead = -5;
    static constexpr int kFileTooLarge = -6;
    static constexpr int kFolderFull = -7;
    static constexpr int kMarkerOutside = -8;
    static constexpr int kDiscNameChanged = -9;
    static constexpr int kMoreImportRecords = -10;
    static constexpr int kTreeTooLarge = -11;
    static constexpr int kNameNotKept = -12;
    static constexpr int kFolderNotRead = -13;
    static constexpr int kFolderTooDeep = -14;
    static constexpr int kNotAFile = -15;
    static constexpr int kLinkLoop = -16;
    static constexpr int kHybridNotWhole = -17;
    static constexpr int kDiscFolderDamaged = -18;

    CIsoDocError(const char* file, int line, int code, std::string detail = {});

    const char* GetTypeName() const override { return "ISODOC"; }
    int GetDescriptionLine(int line, int detail, char* buf, int size) const override;
    int GetDescriptionLine(int line, char* buf, int size) const override;
    int Fatal() const override;
    int GetErrorIcon() const override;

    const std::string& GetDetail() const { return m_detail; }

private:
    std::string m_detail;
};
