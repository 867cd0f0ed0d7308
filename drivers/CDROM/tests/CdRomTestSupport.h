// Test support for the CD-ROM reader library: the library loaded from the program folder by its
// Win32 name, as the program loads it, and its drivers connected as a command-set class.
#pragma once

#include "interfaces/CdRomReader.h"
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
    CCdRomLibrary() : m_module(LoadLibrary("CDROM.DLL")) {
        if (!m_module)
            return;
        m_level = reinterpret_cast<PFN_CDRomGetSupportLevel>(
            GetProcAddress(m_module, "CDRomGetSupportLevel"));
        m_connect = reinterpret_cast<CDRDriver* (*)(int, int, unsigned long, const char*, int)>(
            GetProcAddress(m_module, "CDRomConnectDrive"));
        m_plainLevel = reinterpret_cast<PFN_CDRGetSupportLevel>(
            GetProcAddress(m_module, "CDRGetSupportLevel"));
        m_plainConnect =
            reinterpret_cast<PFN_CDRConnectDrive>(GetProcAddress(m_module, "CDRConnectDrive"));
        m_disconnect = reinterpret_cast<PFN_CDRDisconnectDriver>(
            GetProcAddress(m_module, "CDRDisconnectDriver"));
    }
    ~CCdRomLibrary() {
        if (m_module)
            FreeLibrary(m_module);
    }
    CCdRomLibrary(const CCdRomLibrary&) = delete;
    CCdRomLibrary& operator=(const CCdRomLibrary&) = delete;

    bool Loaded() const {
        return m_module && m_level && m_connect && m_plainLevel && m_plainConnect && m_disconnect;
    }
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
    HMODULE m_module;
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
