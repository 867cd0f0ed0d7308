// The drive descriptors. A CRecorder names one drive of the machine (or the image recorder,
// which has no SCSI address) together with the driver library that serves it, and owns that
// library and the driver object while the drive is connected. CCDRomReader (CDRomReader.h) is
// the descriptor of a drive that is used only for reading.
//
// Every operation that talks to a driver library leaves the error list as it found it: probing
// and expected failures leave no records. Queries on a disconnected descriptor answer -1
// (operations), 0 (tests and speeds), "Not Available" (texts) or null (information objects).
#pragma once

#include "interfaces/Capabilities.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

class CDRDriver;
class CDiscInfo;
class CSessionInfo;
class CTrackInfo;
class CWinApp;

class CRecorder {
public:
    CRecorder();
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // The virtual operations keep the descriptor's slot order.
    virtual CDRDriver* Connect();              // 0
    virtual void Disconnect();                 // 1
    virtual CDRDriver* GetDriver() const;      // 2
    virtual int ReservedSlot();                // 3
    virtual int Eject();                       // 4: clears the error list afterwards
    virtual int Load(int immediate);           // 5
    virtual int Rezero();                      // 6
    virtual BOOL CanSelfTest();                // 7
    virtual BOOL CanEject();                   // 8
    virtual BOOL CanLoad();                    // 9
    virtual BOOL CanSimulate();                // 10
    virtual BOOL CanWrite();                   // 11
    virtual BOOL HasDiscInfo();                // 12
    virtual BOOL HasTrackInfo();               // 13
    virtual BOOL HasSessionInfo();             // 14
    virtual BOOL CanDiscAtOnce();              // 15
    virtual BOOL HasCapability12();            // 16
    virtual BOOL HasCapability13();            // 17
    virtual int GetFreeBlocks(int* out);       // 18
    virtual int GetCapacity(int* out);         // 19
    virtual int GetMaxWriteSpeed();            // 20
    virtual int GetLowerWriteSpeed(int speed); // 21
    virtual CDiscInfo* CreateDiscInfo();       // 22
    virtual CTrackInfo* CreateTrackInfo();     // 23
    virtual CSessionInfo* CreateSessionInfo(); // 24
    virtual CString GetCapability22Text();     // 25
    virtual CString GetRevisionText();         // 26
    virtual CString GetAdapterText();          // 27: asks the driver
    virtual CString GetAddressText();          // 28
    virtual CString GetProductText();          // 29
    virtual CString GetVendorText();           // 30
    virtual CString GetMaxSpeedText();         // 31
    virtual CString GetDeviceName();           // 32
    virtual BOOL IsConnected();                // 33
    virtual ~CRecorder();                      // 34: disconnects (the base's Disconnect)
    virtual void SetUp(LPCSTR name, LPCSTR driver, int host, int target, int level); // 35
    virtual CString GetName() const;                                                 // 36
    virtual CString GetDisplayName();                                                // 37
    virtual void SaveProfile();                                                      // 38
    virtual void LoadProfile();                                                      // 39

    // The fields.
    const CString& GetAdapter() const { return m_strAdapter; } // what a scan copied in
    void SetAdapter(const CString& text) { m_strAdapter = text; }
    const CString& GetDriverFile() const { return m_strDriver; }
    int GetHost() const { return m_nHost; }
    int GetTarget() const { return m_nTarget; }
    int GetLevel() const { return m_nLevel; }
    int GetSpeed() const { return m_nSpeed; }
    void SetSpeed(int speed) { m_nSpeed = speed; }
    HMODULE GetLibrary() const { return m_library.Handle(); }

protected:
    // A text capability, or the fallback.
    CString CapabilityText(int id, LPCSTR fallback);
    // True when the driver answers the capability with a value that has one of mask's bits.
    BOOL CapabilityOn(int id, CAPVALUE mask = ~CAPVALUE(0));
    void DisconnectBase();
    // The name, driver and address under section of the program's profile. Both answer the
    // application that holds the profile, for whatever else a descriptor keeps there, or null
    // when there is none (and nothing was written or read).
    CWinApp* SaveDriveProfile(LPCSTR section);
    CWinApp* LoadDriveProfile(LPCSTR section);

    CString m_strDisplay;
    CString m_strAdapter;
    CString m_strName;
    CString m_strDriver;
    int m_nHost = 0;
    int m_nTarget = 0;
    int m_nLevel = -1;
    int m_nSpeed = 1;
    CDRDriver* m_pDriver = nullptr;
    CPluginLibrary m_library;
};

// True when two module names name the same library: their stems (the name without ".dll" or
// ".so") compare equal without case.
bool SameModuleStem(LPCSTR a, LPCSTR b);

// Formatting flags of FormatBlockCount.
constexpr int kBlocksRaw = 0x01;  // megabytes of 2352-byte blocks
constexpr int kBlocksTime = 0x02; // the time as minutes, seconds and frames
constexpr int kBlocksMegabytes = 0x04;
constexpr int kBlocksNewLine = 0x08;
constexpr int kBlocksLeadIn = 0x10; // 150 blocks more, with the time

// The text of a block count for the drive tools, track lists and compilation views: the time
// (flag 2), a line break (8) and the size in megabytes (4), in that order.
CString FormatBlockCount(long blocks, int flags);
