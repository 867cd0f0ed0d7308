// The error records of the ISO generator, type "ISO9660GEN". Their texts come from the message
// file only (section ISO9660GEN, key = the code in decimal); records about items add the items'
// ISO names as lines 1 and 2. The names are copied when the record is made: an item may be
// freed long before the error list is shown.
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
// Layout result when the compilation does not fit the capacity (shown as "too big").
constexpr int kIsoGenNoRoom = -20;

// The source name the generator's records carry.
constexpr const char* kIsoSourceName = "IsoSource";

class CIsoGeneratorError : public CKeloError {
public:
    CIsoGeneratorError(const char* file, int line, int code) : CKeloError(file, line, code) {}
    const char* GetTypeName() const override { return "ISO9660GEN"; }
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
