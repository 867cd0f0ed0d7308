// What the image recorder's tests share: the plug-in loaded by its module name as the main
// program loads it, a connected recorder, files to write into (one in memory that can be made to
// fail), and writing bytes through the recorder's own buffers.
#pragma once

#include "base/PFile.h"
#include "interfaces/CdrDriver.h"
#include "loader/PluginLibrary.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace imagetest {

// The plug-in, loaded once for the whole test program: its state (output file, rate meter) is
// process-wide by design, and every test sets it up itself.
struct ImageLibrary {
    CPluginLibrary module;
    PFN_CDRGetSupportLevel getSupportLevel = nullptr;
    PFN_CDRConnectDrive connect = nullptr;
    PFN_CDRDisconnectDriver disconnect = nullptr;

    // Kept to the end of the process: the error list may still hold the recorder's records
    // when static objects go.
    static ImageLibrary& Get() {
        static auto* library = new ImageLibrary;
        if (!library->module.IsLoaded())
            library->module.Load("Image.DLL", Entry("CDRGetSupportLevel", library->getSupportLevel),
                                 Entry("CDRConnectDrive", library->connect),
                                 Entry("CDRDisconnectDriver", library->disconnect));
        return *library;
    }
    bool Loaded() const { return getSupportLevel != nullptr; }
};

struct Disconnect {
    void operator()(CDRDriver* driver) const { ImageLibrary::Get().disconnect(driver); }
};
using DriverPtr = std::unique_ptr<CDRDriver, Disconnect>;

// The recorder as the main program connects it: host adapter -1, target 0.
inline DriverPtr ConnectRecorder() {
    ImageLibrary& library = ImageLibrary::Get();
    if (!library.Loaded())
        return nullptr;
    return DriverPtr(library.connect(-1, 0, kCdrInterfaceVersion));
}

// A growable file in memory. It can be told to write only so many bytes more (the rest of a
// write is then short, as on a full disk) or to fail truncation.
class MemoryFile : public PFile {
public:
    std::vector<std::uint8_t> data;
    std::size_t writeBudget = SIZE_MAX; // bytes that may still be written
    bool failTruncate = false;
    int seeks = 0;

    PFile* Clone() override { return nullptr; }
    int Write(const void* buf, unsigned len, unsigned* written) override {
        *written = 0;
        std::size_t n = std::min<std::size_t>(len, writeBudget);
        writeBudget -= n;
        if (m_position + n > data.size())
            data.resize(m_position + n);
        std::memcpy(data.data() + m_position, buf, n);
        m_position += n;
        *written = static_cast<unsigned>(n);
        return n == len ? 0 : 112; // ERROR_DISK_FULL
    }
    int Read(void* buf, unsigned len, unsigned* read) override {
        std::memset(buf, 0, len);
        std::size_t n =
            m_position < data.size() ? std::min<std::size_t>(len, data.size() - m_position) : 0;
        std::memcpy(buf, data.data() + m_position, n);
        m_position += n;
        *read = static_cast<unsigned>(n);
        return 0;
    }
    int GetError() override { return 0; }
    int GetPosition(int* pos) override {
        *pos = static_cast<int>(m_position);
        return 0;
    }
    int Seek(int origin, int offset) override {
        ++seeks;
        if (origin == kPFileBegin)
            m_position = static_cast<std::size_t>(offset);
        else if (origin == kPFileEnd)
            m_position = data.size() + offset;
        else if (origin == kPFileCurrent)
            m_position += offset;
        return 0;
    }
    int Close() override { return 0; }
    char* GetName(char* buf) override {
        std::strcpy(buf, "<memory>");
        return buf;
    }
    int GetSize(int* size) override {
        *size = static_cast<int>(data.size());
        return 0;
    }
    int SetEndOfFile() override {
        if (failTruncate)
            return 5; // ERROR_ACCESS_DENIED
        data.resize(m_position);
        return 0;
    }
    int Delete() override { return 0; }

private:
    std::size_t m_position = 0;
};

// Hands bytes to the recorder in one of its own buffers, as the transfer engine does.
inline int WriteBytes(CDRDriver* driver, const void* bytes, unsigned size, bool dao = false) {
    CBuffer* buffer = driver->AllocBuffer(size);
    if (!buffer)
        return -1000;
    std::memcpy(driver->LockBuffer(buffer), bytes, size);
    driver->UnlockBuffer(buffer);
    return dao ? driver->WriteDAO(buffer, size, size / 2048)
               : driver->WriteTrack(buffer, size, size / 2048);
}

inline int WriteBytes(CDRDriver* driver, const std::vector<std::uint8_t>& bytes, bool dao = false) {
    return WriteBytes(driver, bytes.data(), static_cast<unsigned>(bytes.size()), dao);
}

// size bytes that differ from block to block, so misplaced data shows.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 2048);
    return bytes;
}

inline CAPVALUE ToCap(PFile* file) {
    return reinterpret_cast<CAPVALUE>(file);
}

} // namespace imagetest
