#include "Kelo/shell/tests/TrackWindowUserSupport.h"

#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "interfaces/CdrDriver.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "scsi/Buffer.h"

#include <algorithm>

using namespace kelotest::gui;

namespace shelltest {

void TrackWindowUserFixture::InsertBlankCdR() {
    auto bus = std::dynamic_pointer_cast<aspi::CVirtualBus>(aspi::ActiveBackend());
    ASSERT_NE(bus, nullptr);
    m_mmc = dynamic_cast<aspi::CMmcRecorder*>(bus->Device(0, 1, 0));
    ASSERT_NE(m_mmc, nullptr);
    m_mmc->SetRealTime(false);
    m_mmc->RemoveDisc();
    m_mmc->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
    ASSERT_NE(GetCurrentRecorder(), nullptr);
}

wxPoint TrackWindowUserFixture::Middle(const CRect& r) {
    return wxPoint(r.CenterPoint().x, r.CenterPoint().y);
}

wxPoint TrackWindowUserFixture::OnScreen(CWnd* view, int x, int y) {
    CPoint p(x, y);
    view->ClientToScreen(&p);
    return wxPoint(p.x, p.y);
}

void TrackWindowUserFixture::ClickHolding(const wxPoint& at, int key) {
    m_user.MoveTo(at);
    m_sim.KeyDown(key);
    Deliver();
    m_sim.MouseClick();
    Deliver();
    m_sim.KeyUp(key);
    Deliver();
}

bool TrackWindowUserFixture::Drag(const wxPoint& from, const wxPoint& to,
                                  const std::function<bool()>& taken,
                                  const std::function<bool()>& over) {
    m_user.MoveTo(from);
    m_sim.MouseDown();
    Deliver();
    bool reached = !taken || WaitFor("the press taken", taken);
    if (reached) {
        for (int step = 1; step <= 4; ++step)
            m_user.MoveTo(from + (to - from) * step / 4);
        reached = !over || WaitFor("the pointer over the target", over);
    }
    m_sim.MouseUp();
    Deliver();
    return reached;
}

std::vector<std::string> TrackWindowUserFixture::Titles(CAudioDoc* doc) {
    std::vector<std::string> titles;
    for (int i = 0; doc && i < doc->GetTracks().GetSize(); ++i)
        titles.push_back(doc->GetTracks().GetEntry(i)->m_strTitle.Str());
    return titles;
}

TrackWindowUserFixture::Bytes TrackWindowUserFixture::SoxRaw(const std::filesystem::path& source) {
    const std::string raw = source.string() + ".raw";
    kelotest::RunTool("sox " + kelotest::Quote(source.string()) + " -t raw -e signed -b 16 -L " +
                      kelotest::Quote(raw));
    return kelotest::ReadFileBytes(raw);
}

void TrackWindowUserFixture::WalkTypesDownTo(CNewDlog* sheet, int row) {
    CCompilationTypeList* types = sheet->GetTypeList();
    for (int guard = 0; guard < 10 && types->GetSelectedRow() < row; ++guard) {
        const int from = types->GetSelectedRow();
        ASSERT_TRUE(WaitFor("the sheet at the selected type", [&] {
            const CCompilationTypeItem* item = types->GetTypeItem(from);
            return item && sheet->GetType() == item->m_nType;
        }));
        CRect selected;
        ASSERT_TRUE(types->GetItemRect(from, &selected, 0));
        types->ClientToScreen(&selected);
        m_user.ClickAt(Middle(selected));
        ASSERT_TRUE(WaitFocus(types));
        m_user.Press(WXK_DOWN);
        ASSERT_TRUE(WaitFor("the next type", [&] { return types->GetSelectedRow() != from; }));
    }
}

void TrackWindowUserFixture::ExpectAudioReadBack(CDRDriver* driver, int start,
                                                 const Bytes& expected) {
    Bytes block(2352);
    for (std::size_t k = 0; k < expected.size() / 2352; ++k) {
        CBuffer* buffer = GetBuffer(block.data(), block.size());
        ASSERT_EQ(driver->ReadCDDA(buffer, start + int(k), 1, 0, 0), 0) << k;
        delete buffer;
        ASSERT_TRUE(std::equal(block.begin(), block.end(), expected.begin() + long(k * 2352)))
            << "block " << k;
    }
}

} // namespace shelltest
