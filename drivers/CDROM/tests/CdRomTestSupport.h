// Test support for the CD-ROM reader library: the library loaded from the program folder by its
// Win32 name, as the program loads it, and its drivers connected as a command-set class.
#pragma once

#include "interfaces/CdRomReader.h"
#include "loader/PluginLibrary.h"
#include "testing/CdrTestSupport.h"

#include <cstring>
#include <string>

namespace cdromtest {

// A class text as the host passes it: vendor blank-padded to 8, the product, zero bytes after.
inline std::string ClassText(const char* vendor, const char* product) {
    std::string text(vendor);
    text.resize(8, ' ');
    text += product;
    text.resize(kReaderClassLength, '\0');
    return text;
}

class CCdRomLibrary {
public:
    CCdRomLibrary() {
        m_library.Load(
            "CDROM.DLL", Entry("CDRomGetSupportLevel", m_level),
            Entry("CDRomConnectDrive", m_connect), Entry("CDRGetSupportLevel", m_plainLevel),
            Entry("CDRConnectDrive", m_plainConnect), Entry("CDRDisconnectDriver", m_disconnect));
    }

    bool Loaded() const { return m_level != nullptr; }
    int Level(int target, const std::string& text, int length) const {
        return m_level(0, target, kCdrInterfaceVersion, text.data(), length);
    }
    int PlainLevel(int target) const { return m_plainLevel(0, target, kCdrInterfaceVersion); }
    CDRDriver* PlainConnect(int target) const {
        return m_plainConnect(0, target, kCdrInterfaceVersion);
    }

    using Driver = std::unique_ptr<CDRDriver, std::function<void(CDRDriver*)>>;
    Driver Connect(int target, const std::string& text, int length) const {
        return Driver(m_connect(0, target, kCdrInterfaceVersion, text.data(), length),
                      [this](CDRDriver* d) {
                          if (d)
                              m_disconnect(d);
                      });
    }
    Driver Connect(int target, const char* vendor, const char* product) const {
        return Connect(target, ClassText(vendor, product), kReaderClassLength);
    }

private:
    CPluginLibrary m_library;
    PFN_CDRomGetSupportLevel m_level = nullptr;
    CDRDriver* (*m_connect)(int, int, unsigned long, const char*, int) = nullptr;
    PFN_CDRGetSupportLevel m_plainLevel = nullptr;
    PFN_CDRConnectDrive m_plainConnect = nullptr;
    PFN_CDRDisconnectDriver m_disconnect = nullptr;
};

inline CAPVALUE Capability(CDRDriver* driver, int id, CAPVALUE in = 0) {
    CAPVALUE value = in;
    EXPECT_EQ(driver->GetCapability(id, &value), 0) << "capability " << id;
    return value;
}

} // namespace cdromtest
