// The steps the GUI tests of the ISO window share: the program started in the test process, a
// compilation of a small tree saved as an earlier session would have left it, File > Open of it
// from the keyboard with the file chosen in the dialog, the places on screen of the rows the
// tests click, and the rows and entries found by name. A test fixture derives from
// IsoWindowUserFixture and keeps only its own steps.
#pragma once

#include "Kelo/shell/tests/ProgramUserSupport.h"

#include <wx/gdicmn.h>

#include <filesystem>
#include <string>
#include <vector>

class CIsoFileView;
class CIsoFrame;
class CIsoList;
class CIsoTreeView;
class CWnd;

namespace shelltest {

// Writes a compilation file of the folder's contents.
void SaveCompilation(const std::filesystem::path& folder, const std::filesystem::path& file);

// The long names of a folder's entries, in list order; whether the folder holds an entry of that
// name; the entries of its sub-folder of that name (null when there is none).
std::vector<std::string> Names(CIsoList* list);
bool Has(CIsoList* list, const char* name);
CIsoList* Child(CIsoList* list, const char* name);

// The tree row of a folder path ("\\Docs"), the file row of a name; -1 when not shown.
int TreeRow(CIsoTreeView* tree, const char* path);
int FileRow(CIsoFileView* files, const char* name);
// The middle of a tree row's name (dx moves along it) and of its expander box; the middle of a
// file row's name, on the screen. Two clicks in a row that are to be no double click land more
// than the toolkit's double-click distance apart. Every window that shows ISO panes has them.
wxPoint TreeName(CIsoTreeView* tree, int row, int dx = 0);
wxPoint TreeExpander(CIsoTreeView* tree, int row);
wxPoint FileName(CIsoFileView* files, int row, int dx = 0);

class IsoWindowUserFixture : public ProgramUserFixture {
protected:
    // The small tree of isotest::MakeFixtureTree is made as m_dir/tree; the program starts with
    // its main window active, and the file browser it opens at start is closed.
    void SetUp() override;

    CIsoFrame* ActiveIsoFrame();
    // File > Open with the file chosen in the dialog; the new ISO window once both panes show,
    // null when no new one came up.
    CIsoFrame* OpenWithTheMenu(const std::filesystem::path& file);
    // The compilation of the fixture tree saved as m_dir/tree.kdi and opened with File > Open.
    CIsoFrame* OpenFixture();

    static CIsoTreeView* Tree(CIsoFrame* frame);
    static CIsoFileView* Files(CIsoFrame* frame);
    // A point of a view's client area on the screen.
    static wxPoint OnScreen(CWnd* view, int x, int y);
    // The rows and points above, for the tests of the fixture outside this namespace.
    static int TreeRow(CIsoTreeView* tree, const char* path) {
        return shelltest::TreeRow(tree, path);
    }
    static int FileRow(CIsoFileView* files, const char* name) {
        return shelltest::FileRow(files, name);
    }
    static wxPoint TreeName(CIsoTreeView* tree, int row, int dx = 0) {
        return shelltest::TreeName(tree, row, dx);
    }
    static wxPoint TreeExpander(CIsoTreeView* tree, int row) {
        return shelltest::TreeExpander(tree, row);
    }
    static wxPoint FileName(CIsoFileView* files, int row, int dx = 0) {
        return shelltest::FileName(files, row, dx);
    }
    // Moves the pointer there and clicks, letting the toolkit take each in; a key held (as
    // WXK_CONTROL) is pressed before the click and let go after it.
    void ClickAt(const wxPoint& at, int keyHeld = 0);
    // A click of the right button there.
    void RightClickAt(const wxPoint& at);
};

} // namespace shelltest
