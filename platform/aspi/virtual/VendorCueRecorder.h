// An emulated recorder that also takes the vendor disc-at-once commands of the recorders with a
// cue sheet of their own layout: the cue layout (0xED), the two disc-at-once values (0xEE) and
// the catalog page 0x22.
#pragma once

#include "platform/aspi/virtual/MmcRecorder.h"

#include <span>
#include <vector>

namespace aspi {

class ASPI_CLASS CVendorCueRecorder : public CMmcRecorder {
public:
    CVendorCueRecorder();
    ~CVendorCueRecorder() override;

    // The last layout 0xED accepted, as sent, and its flags byte.
    const std::vector<BYTE>& LastVendorCue() const { return m_lastVendorCue; }
    BYTE LastVendorFlags() const { return m_lastVendorFlags; }

protected:
    bool VendorPage(BYTE page, std::vector<BYTE>& out) override;
    bool SelectVendorPage(BYTE page, std::span<const BYTE> bytes) override;
    // 0xED and 0xEE, for a drive that takes them among commands of its own.
    void WriteVendorCue(CScsiTask& task);
    void ReadDaoValues(CScsiTask& task);

private:
    std::vector<BYTE> m_lastVendorCue;
    BYTE m_lastVendorFlags = 0;
    std::vector<BYTE> m_catalogPage;
};

} // namespace aspi
