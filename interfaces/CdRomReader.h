// What the CD-ROM reader library offers beyond the common driver interface: its own support
// level and connect, which take a command-set class text in place of the drive's INQUIRY vendor
// and product, and three operations the host's autodetection uses. The host asks for the three
// only when capability CDRCAP_READER_EXT answers non-zero, and reaches them through
// AsReaderExtension.
#pragma once

#include "interfaces/CdrDriver.h"

#include <string>
#include <string_view>

// The reader-only operations of a driver object of the reader library.
class CDRAPI CDRReaderExtension {
public:
    virtual ~CDRReaderExtension() = default;
    // Mode page 0x2A from its page-code byte on into page; the caller puts the number of bytes
    // it can take into page[1]. -1 where the drive has no such page.
    virtual int GetCapabilitiesPage(unsigned char* page) = 0;
    // 0 SCSI, 1 ATAPI, 2 unknown.
    virtual int DetectInterface() = 0;
    // Probes which commands the drive accepts: bit 0 block size by MODE SELECT, bit 1 read
    // speed; kept by the driver and stored through flags. 0.
    virtual int ProbeCommandFlags(int* flags) = 0;
};

// The reader operations of a driver object, or null for a driver of another library.
inline CDRReaderExtension* AsReaderExtension(CDRDriver* driver) {
    return dynamic_cast<CDRReaderExtension*>(driver);
}

// Command-set class texts: vendor (8 characters, blank-padded) and product, as the reader
// library's drive table knows them.
constexpr int kReaderClassLength = 24;

extern "C" {
CDRAPI int CDRomGetSupportLevel(int hostAdapter, int target, unsigned long version,
                                const char* classText, int length);
CDRAPI CDRDriver* CDRomConnectDrive(int hostAdapter, int target, unsigned long version,
                                    const char* classText, int length);
}

using PFN_CDRomGetSupportLevel = int (*)(int, int, unsigned long, const char*, int);

// The section of a drive in the parameter file: its name (vendor, a blank, product) without
// the blanks around it, and with every character that would break the INI syntax or end the
// line ('[', ']', '=', ';' and control characters, and bytes outside ASCII) as '_'. The host
// writes and reads the section under this name and the reader library reads it so too: a drive
// whose INQUIRY text is hostile can neither add sections nor keys, nor read another drive's.
inline std::string ReaderSectionName(std::string_view name) {
    std::size_t first = name.find_first_not_of(' ');
    std::size_t last = name.find_last_not_of(' ');
    std::string section;
    if (first == std::string_view::npos)
        return section;
    for (char c : name.substr(first, last - first + 1)) {
        unsigned char u = static_cast<unsigned char>(c);
        bool unsafe = u < 0x20 || u >= 0x7F || c == '[' || c == ']' || c == '=' || c == ';';
        section += unsafe ? '_' : c;
    }
    return section;
}
