// The steps the GUI tests of the windows with audio tracks share: made with File > New, filled by
// dragging from the file browser, written to the emulated recorder with a blank CD-R and read back
// through the drive.
#pragma once

#include "Kelo/shell/tests/ProgramUserSupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CAudioDoc;
class CDRDriver;
class CNewDlog;
class CRect;
class CWnd;
namespace aspi {
class CMmcRecorder;
}

namespace shelltest {

class TrackWindowUserFixture : public ProgramUserFixture {
protected:
    using Bytes = std::vector<unsigned char>;

    // After the program's start: the emulated recorder as the current one, with a blank CD-R in
    // it and writing as fast as it can.
    void InsertBlankCdR();
    static wxPoint Middle(const CRect& r);
    static wxPoint OnScreen(CWnd* view, int x, int y);
    // A click with a key held.
    void ClickHolding(const wxPoint& at, int key);
    // Presses at from, moves in steps to to, lets go there. Where given, the moves wait until the
    // press is taken (`taken`: the window holds the mouse) and the button is let go once the
    // pointer shows over the target (`over`); false when either wait gave up (the button is let
    // go all the same).
    bool Drag(const wxPoint& from, const wxPoint& to, const std::function<bool()>& taken = {},
              const std::function<bool()>& over = {});
    static std::vector<std::string> Titles(CAudioDoc* doc);
    // The source's PCM as sox decodes it.
    Bytes SoxRaw(const std::filesystem::path& source);
    // In File > New's sheet, the type list walked down with the arrow keys until row is selected.
    // Each type changes the sheet's pages, after which a click on the selected type gives the list
    // the focus again.
    void WalkTypesDownTo(CNewDlog* sheet, int row);
    // The audio blocks from start on, read through the drive one by one, are expected.
    static void ExpectAudioReadBack(CDRDriver* driver, int start, const Bytes& expected);

    aspi::CMmcRecorder* m_mmc = nullptr;
};

} // namespace shelltest
