// KeloMkIso's second road: the whole writing chain without a recorder. The transfer engine
// (DataPump.DLL) and the image recorder (Image.DLL) are loaded by name as the main program loads
// them; the recorder writes a disc image file (.kdg) instead of a disc.
#pragma once

#include "IsoSource/mkiso/PlainIsoTransfer.h"

#include <memory>
#include <string>

class CDRDriver;
class CTransfer;
class WinPFile;

class CRecorderChain {
public:
    CRecorderChain();
    // Disconnects the recorder, closes the transfer and unloads both libraries: records in the
    // error list that they made must be gone by then.
    ~CRecorderChain();
    CRecorderChain(const CRecorderChain&) = delete;
    CRecorderChain& operator=(const CRecorderChain&) = delete;

    // Loads the libraries, connects the recorder to the image file and opens a transfer on it;
    // false with a message.
    bool Open(const std::string& path, std::string* message);
    CTransfer* GetTransfer() const { return m_transfer; }
    // After a failed run: the recorder lets go of the image file and the file is deleted, so
    // that no partial image is left to be taken for a foreign one. Only a regular file is
    // deleted, never a device.
    Discarded Discard();

private:
    struct Libraries;
    std::unique_ptr<Libraries> m_libraries;
    CDRDriver* m_recorder = nullptr;
    CTransfer* m_transfer = nullptr;
    std::string m_path;
    std::unique_ptr<WinPFile> m_file;
};
