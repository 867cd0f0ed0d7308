// The disc information of an ATAPI reader: what the medium-type byte of the mode header says
// (bit 0 data, bit 1 audio, bit 2 a hybrid disc; the low nibble also gives the disc size) and,
// where the drive reads the raw TOC, the disc type of point A0. A reader's disc is never
// writable, so the write answers are fixed.
#pragma once

#include "kelocdr/DiscInfo.h"
#include "platform/win32/WinTypes.h"

class CCdRomDriver;

class CReaderDiscInfo : public CDiscInfo {
public:
    explicit CReaderDiscInfo(CCdRomDriver* driver);

    int ApplicationCode() override { return 0; }
    int WriteProtected() override { return 1; }
    int DiscSize() override;
    int HybridDisc() override;
    int WriteOnceDisc() override { return 0; }
    int Erasable() override { return 0; }
    int AudioTracks() override { return m_bValid ? (m_nMediumType & 2) : 0; }
    int DataTracks() override { return m_bValid ? (m_nMediumType & 1) : 0; }
    int MultiVolume() override { return 0; }
    int DiscType() override;
    int SessionFormat() override { return m_nTocDiscType; }
    int DensityCode() override { return m_bValid ? 1 : 0; }
    int BlockLength() override { return 0; }

private:
    BYTE m_header[2] = {};
    int m_nMediumType = 0;
    bool m_bValid = false;
    int m_nTocDiscType = 255;
};
