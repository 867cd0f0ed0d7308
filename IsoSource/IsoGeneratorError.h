// The error records of the ISO generator, type "ISO9660GEN". Their texts come from the message
// file (section ISO9660GEN, key = the code in decimal), else from the generator's own English
// texts, so that no record is shown without words; records about items add the items' ISO names
// as lines 1 and 2, records about sizes the numbers as line 1. The names are copied when the record
// is made: an item may be freed long before the error list is shown.
#pragma once

#include "errlist/KeloError.h"

#include <string>

class CIsoItem;

// Codes.
constexpr int kIsoGenDuplicateNames = -3;
constexpr int kIsoGenNoMemory = -4;
constexpr int kIsoGenBadPlace = -5;
constexpr int kIsoGenPrepareFailed = -6;
constexpr int kIsoGenInterleave = -7;
constexpr int kIsoGenBootImage = -8;
constexpr int kIsoGenNoBootSectors = -9;
constexpr int kIsoGenBootWarning = -10;
constexpr int kIsoGenBootMedia = -11;      // the catalog names no El Torito media type
constexpr int kIsoGenBootSize = -12;       // the image is not the size of its floppy emulation
constexpr int kIsoGenTooManyFolders = -13; // a parent's number does not fit the path table
constexpr int kIsoGenBootDiskSize = -14;   // the emulated hard disk would pass 2 GB
// Layout result when the compilation does not fit the capacity (shown as "too big").
constexpr int kIsoGenNoRoom = -20;

// The source name the generator's records carry.
constexpr const char* kIsoSourceName = "IsoSource";

class CIsoGeneratorError : public CKeloError {
public:
    CIsoGeneratorError(const char* file, int line, int code) : CKeloError(file, line, code) {}
    const char* GetTypeName() const override { return "ISO9660GEN"; }
    // Line 0: the message file's text for the code, else the generator's own.
    int GetDescriptionLine(int line, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;
    // The generator's own text for a code; empty for one it does not know.
    static const char* BuiltInText(int code);
};

// The records of one code each: always fatal, with the stop icon.
class CIsoGeneratorFatal : public CIsoGeneratorError {
public:
    using CIsoGeneratorError::CIsoGeneratorError;
    int Fatal() const override { return 1; }
    int GetErrorIcon() const override { return kIconError; }
};

// -4: no memory, a directory cursor that cannot grow, a number that does not fit its field, or a
// broken boot image item.
class CIsoGenNoMemoryError : public CIsoGeneratorFatal {
public:
    CIsoGenNoMemoryError(const char* file, int line)
        : CIsoGeneratorFatal(file, line, kIsoGenNoMemory) {}
};

// -6: CIsoGenerator::Prepare failed.
class CIsoGenPrepareError : public CIsoGeneratorFatal {
public:
    CIsoGenPrepareError(const char* file, int line)
        : CIsoGeneratorFatal(file, line, kIsoGenPrepareFailed) {}
};

// -8: the boot image could not be read.
class CIsoGenBootImageError : public CIsoGeneratorFatal {
public:
    CIsoGenBootImageError(const char* file, int line)
        : CIsoGeneratorFatal(file, line, kIsoGenBootImage) {}
};

// A record whose line 1 gives the numbers behind it, as "  <label> <value>, ...".
class CIsoGenNumbersError : public CIsoGeneratorFatal {
public:
    CIsoGenNumbersError(const char* file, int line, int code, std::string numbers)
        : CIsoGeneratorFatal(file, line, code), m_numbers(std::move(numbers)) {}
    int GetDescriptionLine(int line, int detail, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;

private:
    std::string m_numbers;
};

// -20: the files need more room than the disc has: the blocks they need and the blocks there are.
class CIsoGenNoRoomError : public CIsoGenNumbersError {
public:
    CIsoGenNoRoomError(const char* file, int line, long long needed, long long room)
        : CIsoGenNumbersError(file, line, kIsoGenNoRoom,
                              "the files need " + std::to_string(needed) +
                                  " blocks of 2048 bytes, " + "there is room for " +
                                  std::to_string(room)) {}
};

// -11: the boot catalog's default entry names a media type other than 0 (no emulation), 1 to
// 3 (floppies) and 4 (hard disk).
class CIsoGenBootMediaError : public CIsoGenNumbersError {
public:
    CIsoGenBootMediaError(const char* file, int line, int mediaType)
        : CIsoGenNumbersError(file, line, kIsoGenBootMedia,
                              "media type " + std::to_string(mediaType)) {}
};

// -12: a floppy emulation over a boot image that is not exactly that floppy's size.
class CIsoGenBootSizeError : public CIsoGenNumbersError {
public:
    CIsoGenBootSizeError(const char* file, int line, int imageBytes, int floppyBytes)
        : CIsoGenNumbersError(file, line, kIsoGenBootSize,
                              "image bytes " + std::to_string(imageBytes) + ", floppy bytes " +
                                  std::to_string(floppyBytes)) {}
};

// -14: a hard-disk emulation whose disk, the image rounded up to whole cylinders, passes 2 GB.
class CIsoGenBootDiskSizeError : public CIsoGenNumbersError {
public:
    CIsoGenBootDiskSizeError(const char* file, int line, int imageBytes)
        : CIsoGenNumbersError(file, line, kIsoGenBootDiskSize,
                              "image bytes " + std::to_string(imageBytes)) {}
};

// -13: a folder with subfolders comes after the 65535th folder, in the order of the path table
// (level by level), whose records name their parents in 16 bits.
class CIsoGenTooManyFoldersError : public CIsoGenNumbersError {
public:
    CIsoGenTooManyFoldersError(const char* file, int line, int folderNumber)
        : CIsoGenNumbersError(file, line, kIsoGenTooManyFolders,
                              "folder number " + std::to_string(folderNumber) +
                                  ", the path table numbers at most 65535") {}
};

// -9: no sectors for the boot image.
class CIsoGenNoBootSectorsError : public CIsoGeneratorFatal {
public:
    CIsoGenNoBootSectorsError(const char* file, int line)
        : CIsoGeneratorFatal(file, line, kIsoGenNoBootSectors) {}
};

// A record that shows the ISO names of one or two items below the message-file line.
class CIsoGenItemError : public CIsoGeneratorFatal {
public:
    CIsoGenItemError(const char* file, int line, int code, CIsoItem* item,
                     CIsoItem* second = nullptr);
    int GetDescriptionLine(int line, int detail, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;

    const std::string& GetFirstName() const { return m_first; }
    const std::string& GetSecondName() const { return m_second; }

    // The ISO name (kind 0) of an item as a string; empty for a null item or name.
    static std::string IsoNameOf(CIsoItem* item);

private:
    int m_names;
    std::string m_first;
    std::string m_second;
};

// -3: two names of one directory are equal (Joliet names, or ISO names compared as the ISO
// directory sorts them).
class CIsoGenDuplicateError : public CIsoGenItemError {
public:
    CIsoGenDuplicateError(const char* file, int line, CIsoItem* first, CIsoItem* second)
        : CIsoGenItemError(file, line, kIsoGenDuplicateNames, first, second) {}
};

// -5: an item's place is invalid (placement not 0-3, a previous-session place inside this
// session, an extent behind the writer, or a record that cannot be formed or hidden).
class CIsoGenPlaceError : public CIsoGenItemError {
public:
    CIsoGenPlaceError(const char* file, int line, CIsoItem* item)
        : CIsoGenItemError(file, line, kIsoGenBadPlace, item) {}
};

// -7: an interleave group would need more than 16 members.
class CIsoGenInterleaveError : public CIsoGenItemError {
public:
    CIsoGenInterleaveError(const char* file, int line, CIsoItem* item)
        : CIsoGenItemError(file, line, kIsoGenInterleave, item) {}
};

// -10: the boot image item's warning: the image names no FAT type, so it is not patched.
class CBootImageWarning : public CIsoGeneratorError {
public:
    CBootImageWarning(const char* file, int line)
        : CIsoGeneratorError(file, line, kIsoGenBootWarning) {}
    int Fatal() const override { return 0; }
    int GetErrorIcon() const override { return kIconWarning; }
};
