// Message boxes, WinHelp and the clipboard with named formats.
#include "platform/afx/wnd/tests/WndTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Message boxes and help calls are checked through records: a hook answers each box, and both
// kinds of call are collected in logs shared by the whole process, so a test clears its log before
// it starts. The clipboard and drop tests work on global memory blocks, which are allocated,
// locked for the copy and unlocked before they are handed over.
TEST(Services, MessageBoxesAreAnsweredByTheHookAndRecorded) {
    AfxClearMessageBoxLog();
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord& box) {
        // The mask drops the icon bits, so MB_YESNO | MB_ICONQUESTION still compares equal to
        // MB_YESNO.
        return (box.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    });
    EXPECT_EQ(AfxMessageBox("Overwrite?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(::MessageBox(nullptr, "Done.", "Kelo", MB_OK), IDOK);
    AfxSetMessageBoxHook(nullptr);
    const auto& log = AfxGetMessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Overwrite?");
    EXPECT_EQ(log[0].caption, "AfxWndTests"); // the application's name
    EXPECT_EQ(log[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(log[0].answer, IDNO);
    EXPECT_EQ(log[1].caption, "Kelo");
}

TEST(Services, WinHelpRecordsCommandsAndTheHelpIdLists) {
    AfxClearHelpLog();
    AfxGetApp()->SetHelpFilePath("/opt/kelo/Kelo.hlp");
    // Pairs of control id and help id. The pair {1200, 0} stops the reading, so {1300, 1556}
    // behind it must not turn up in the log.
    static const DWORD ids[] = {215, 0x200D7, 1188, 1444, 1200, 0, 1300, 1556, 0, 0};
    ::WinHelp(nullptr, "/opt/kelo/Kelo.hlp", HELP_WM_HELP, reinterpret_cast<DWORD_PTR>(ids));
    ::WinHelp(nullptr, "/opt/kelo/Kelo.hlp", HELP_CONTEXTMENU,
              reinterpret_cast<DWORD_PTR>(ids + 2));
    AfxGetApp()->WinHelp(0x20002, HELP_CONTEXT);
    AfxGetApp()->WinHelp(1444, HELP_CONTEXTPOPUP);
    const auto& log = AfxGetHelpLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].command, static_cast<UINT>(HELP_WM_HELP));
    // The list ends at the first pair with a 0.
    EXPECT_EQ(log[0].helpIds, (std::vector<std::pair<DWORD, DWORD>>{{215, 0x200D7}, {1188, 1444}}));
    EXPECT_EQ(log[1].command, static_cast<UINT>(HELP_CONTEXTMENU));
    // This call started at ids + 2, one pair further on, which leaves only {1188, 1444} before the
    // end.
    EXPECT_EQ(log[1].helpIds.size(), 1u);
    EXPECT_EQ(log[2].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(log[2].data, 0x20002u);
    EXPECT_EQ(log[2].helpFile, "/opt/kelo/Kelo.hlp");
    EXPECT_EQ(log[3].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    // Here the data is the context number 1444 and not a pointer to pairs, so no list may be read
    // from it.
    EXPECT_TRUE(log[3].helpIds.empty());
}

TEST(Services, ClipboardCarriesANamedFormatRoundTrip) {
    const UINT fmt = RegisterClipboardFormat("Kelo Path Tree");
    ASSERT_NE(fmt, 0u);
    // The same name gives the same number, which is how separate programs agree on a format.
    EXPECT_EQ(RegisterClipboardFormat("Kelo Path Tree"), fmt);
    EXPECT_NE(RegisterClipboardFormat("Another"), fmt);
    char name[64];
    // The count leaves out the terminating zero: "Kelo Path Tree" has 14 characters.
    EXPECT_EQ(GetClipboardFormatName(fmt, name, sizeof(name)), 14);
    EXPECT_STREQ(name, "Kelo Path Tree");

    EXPECT_EQ(GetClipboardData(fmt), nullptr); // not open
    // The zero in second place would cut the data short if it were carried as text.
    const unsigned char payload[] = {0x4B, 0x00, 0xFF, 0x10, 0x20};
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // once at a time
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(payload));
    std::memcpy(GlobalLock(h), payload, sizeof(payload));
    GlobalUnlock(h);
    // Once this succeeds the clipboard owns the block, so the test does not free h.
    EXPECT_EQ(SetClipboardData(fmt, h), h);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard: it is locked and unlocked here, but not freed.
    HANDLE got = GetClipboardData(fmt);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(GlobalSize(got), sizeof(payload));
    EXPECT_EQ(std::memcmp(GlobalLock(got), payload, sizeof(payload)), 0);
    GlobalUnlock(got);
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormat("Another")), nullptr);
    EXPECT_TRUE(EmptyClipboard());
    // Either sign of the format being gone is enough; the check fails only if it is still
    // announced and still yields data.
    EXPECT_FALSE(IsClipboardFormatAvailable(fmt) && GetClipboardData(fmt) != nullptr);
    CloseClipboard();
}

// A drop block as another program hands it over: the list is read from the header's offset to
// the block's end, never from inside the header and never past the block.
TEST(Services, DroppedFileListIsBoundByItsOffsetAndTheBlock) {
    struct Case {
        const char* what;
        std::vector<unsigned char> block;
        std::vector<std::string> names;
    };
    // Builds a 20-byte header followed by tail. The offset goes into the first four bytes, lowest
    // byte first, so 20 becomes 20, 0, 0, 0.
    auto block = [](unsigned offset, std::string tail) {
        std::vector<unsigned char> bytes(20, 0);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = static_cast<unsigned char>(offset >> (8 * i));
        bytes[4] = 'x'; // a drop point whose bytes read as a name when the list starts there
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    // The strings with zeros inside are given an explicit length, as they would otherwise end at
    // the first zero. In the last case offset 24 skips the header's 20 bytes and the 4 bytes of
    // "/a" with its two zeros, so the list starts at "/b".
    const Case cases[] = {
        {"two names", block(20, std::string("/a\0/bc\0\0", 8)), {"/a", "/bc"}},
        {"offset inside the header", block(4, std::string("/a\0\0", 4)), {}},
        {"offset zero", block(0, std::string("/a\0\0", 4)), {}},
        {"offset beyond the block", block(0xFFFFFFF0u, std::string("/a\0\0", 4)), {}},
        {"last name runs to the block's end", block(20, "/a"), {"/a"}},
        {"past the list's end", block(24, std::string("/a\0\0/b\0\0", 8)), {"/b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.block.size());
        std::memcpy(GlobalLock(h), c.block.data(), c.block.size());
        GlobalUnlock(h);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFile(static_cast<HDROP>(h), 0xFFFFFFFF, nullptr, 0);
        std::vector<std::string> names;
        for (UINT i = 0; i < count; ++i) {
            char name[16] = {};
            DragQueryFile(static_cast<HDROP>(h), i, name, sizeof(name));
            names.emplace_back(name);
        }
        EXPECT_EQ(names, c.names);
        // Valid indexes run from 0 to count - 1, so count itself is the first one that must give
        // nothing.
        EXPECT_EQ(DragQueryFile(static_cast<HDROP>(h), count, nullptr, 0), 0u);
        // Releases the block, so h must not be used after this.
        DragFinish(static_cast<HDROP>(h));
    }
}

} // namespace
