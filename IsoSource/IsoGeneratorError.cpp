#include "IsoSource/IsoGeneratorError.h"

#include "interfaces/IsoItems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The result is a string literal and never null: an unknown code gives "", so it can go straight
// to a %s.
const char* CIsoGeneratorError::BuiltInText(int code) {
    switch (code) {
    case kIsoGenDuplicateNames:
        return "Two items of a folder have the same name";
    case kIsoGenNoMemory:
        return "Not enough memory to lay out the compilation";
    case kIsoGenBadPlace:
        return "An item lies where the image was already written";
    case kIsoGenPrepareFailed:
        return "The compilation could not be laid out";
    case kIsoGenInterleave:
        return "An interleaved file has too many members";
    case kIsoGenBootImage:
        return "The boot image could not be read";
    case kIsoGenNoBootSectors:
        return "The boot image holds no sectors";
    case kIsoGenBootWarning:
        return "The boot image's boot sector names no FAT type";
    case kIsoGenBootMedia:
        return "The boot catalog names an unknown media type";
    case kIsoGenBootSize:
        return "The boot image is not the size of its floppy";
    case kIsoGenBootDiskSize:
        return "The boot image is too large for an emulated hard disk";
    case kIsoGenTooManyFolders:
        return "The compilation has more folders than the path table of ISO 9660 can number";
    case kIsoGenNoRoom:
        return "The compilation does not fit on the disc";
    default:
        return "";
    }
}

int CIsoGeneratorError::GetDescriptionLine(int line, char* buf, int size) const {
    const int length = CKeloError::GetDescriptionLine(line, buf, size);
    if (line != 0 || length > 0 || !buf || size <= 0)
        return length;
    const int written =
        std::snprintf(buf, static_cast<size_t>(size), "%s", BuiltInText(GetError()));
    // snprintf returns the untruncated length, so it is capped: a text of 40 characters in a
    // buffer of 10 stores 9 and returns 9.
    return written < 0 ? 0 : std::min(written, size - 1);
}

std::string CIsoGenItemError::IsoNameOf(CIsoItem* item) {
    if (!item)
        return {};
    std::string text;
    // Each name obtained is released again, and its bytes are copied before that.
    if (CIsoName* name = item->GetName(kIsoNameIso)) {
        const char* bytes = name->GetText();
        int length = name->GetLength();
        if (bytes && length > 0)
            text.assign(bytes, static_cast<size_t>(length));
        item->ReleaseName(kIsoNameIso);
    }
    return text;
}

CIsoGenItemError::CIsoGenItemError(const char* file, int line, int code, CIsoItem* item,
                                   CIsoItem* second)
    : CIsoGeneratorFatal(file, line, code), m_names(second ? 2 : 1), m_first(IsoNameOf(item)),
      m_second(IsoNameOf(second)) {}

int CIsoGenItemError::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    if (line == 0)
        return CIsoGeneratorError::GetDescriptionLine(0, buf, size);
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    // Below 5 bytes, the indent and terminator would leave room for at most one character, so the
    // line stays empty.
    if (line > m_names || size < 5)
        return 0;
    // Two spaces, the name cut to what the buffer holds, the terminator.
    const std::string& name = line == 1 ? m_first : m_second;
    size_t copied = name.size();
    // With size 8, five characters remain: "README.TXT" becomes "  READM", its terminator in the
    // last byte.
    if (copied > static_cast<size_t>(size - 3))
        copied = static_cast<size_t>(size - 3);
    buf[0] = ' ';
    buf[1] = ' ';
    std::memcpy(buf + 2, name.data(), copied);
    buf[2 + copied] = '\0';
    return static_cast<int>(copied);
}

int CIsoGenNumbersError::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    if (line == 0)
        return CIsoGeneratorError::GetDescriptionLine(0, buf, size);
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (line != 1)
        return 0;
    const int written = std::snprintf(buf, static_cast<size_t>(size), "  %s", m_numbers.c_str());
    // Here the count includes the indent: "media type 7" gives 14, or 9 in a buffer of 10.
    return written < 0 ? 0 : std::min(written, size - 1);
}
