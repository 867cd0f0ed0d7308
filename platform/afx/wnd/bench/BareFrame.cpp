// The yardstick of the program's start and close: a bare toolkit program with one frame and a
// menu bar, started and closed the way the program is (start-bench.sh).
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace {

class BareFrame : public wxFrame {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "Bare frame", wxDefaultPosition, wxSize(640, 480)) {
        auto* file = new wxMenu;
        file->Append(wxID_NEW, "&New\tCtrl+N");
        file->Append(wxID_OPEN, "&Open...\tCtrl+O");
        file->AppendSeparator();
        file->Append(wxID_EXIT, "E&xit");
        auto* edit = new wxMenu;
        edit->Append(wxID_CUT, "Cu&t\tCtrl+X");
        edit->Append(wxID_COPY, "&Copy\tCtrl+C");
        edit->Append(wxID_PASTE, "&Paste\tCtrl+V");
        auto* help = new wxMenu;
        help->Append(wxID_ABOUT, "&About...");
        auto* bar = new wxMenuBar;
        bar->Append(file, "&File");
        bar->Append(edit, "&Edit");
        bar->Append(help, "&Help");
        SetMenuBar(bar);
        CreateStatusBar();
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    }
};

class BareApp : public wxApp {
public:
    bool OnInit() override {
        (new BareFrame)->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(BareApp);
