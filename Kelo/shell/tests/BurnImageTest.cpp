// Burn Image: disc images named on the command line, foreign images described by the user, and
// the foreign-image settings dialog, driven headlessly.
#include "Kelo/shell/BurnImage.h"
#include "Kelo/shell/DlgForeignImageSettings.h"
#include "Kelo/shell/ImageBurnDocument.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>

using namespace shelltest;

namespace {

using DialogStep = std::function<void(CDialog*)>;

// Answers the modal dialogs in turn; a dialog nobody expected is cancelled and fails the test.
class DialogScript {
public:
    // The hook captures this object's address, so the script has to stay in place and outlive
    // every dialog it answers. Tests therefore keep it as a local around the call that opens the
    // dialogs.
    DialogScript() {
        AfxSetDialogHook([this](CDialog* dlg) {
            if (m_steps.empty()) {
                ADD_FAILURE() << "an unexpected dialog";
                dlg->EndDialog(IDCANCEL);
                return;
            }
            // The step leaves the queue before it runs. If it makes another dialog open while it
            // is still running, that dialog gets the following step and not this one again.
            DialogStep step = std::move(m_steps.front());
            m_steps.pop_front();
            step(dlg);
        });
    }
    ~DialogScript() { AfxSetDialogHook(nullptr); }
    void Then(DialogStep step) { m_steps.push_back(std::move(step)); }
    // True once the last step has been handed out, so checking it after the call proves that no
    // expected dialog was missing. The opposite case, one dialog too many, is reported by the
    // hook.
    bool Done() const { return m_steps.empty(); }

private:
    std::deque<DialogStep> m_steps;
};

// The question dialog (279), answered with a button.
DialogStep Answer(int button) {
    return [button](CDialog* dlg) {
        EXPECT_NE(dynamic_cast<CDlgForeignImageFile*>(dlg), nullptr);
        dlg->SendMessage(WM_COMMAND, button);
    };
}

// What a test enters in the settings dialog. A null header or trailer leaves the dialog's own text
// alone, which lets a test change one field and keep what was entered before.
struct SettingsInput {
    int type = -1; // -1 leaves the type
    const char* header = nullptr;
    const char* trailer = nullptr;
    int button = IDOK;
};

// The settings dialog (277), filled in and closed.
DialogStep Settings(SettingsInput in, std::function<void(CDialog*)> check = nullptr) {
    // Both arguments are captured by value because the step runs long after this function has
    // returned, when the dialog opens.
    return [in, check](CDialog* dlg) {
        ASSERT_NE(dynamic_cast<CDlgForeignImageSettings*>(dlg), nullptr);
        // The check comes before any input, so it sees the dialog exactly as it opened.
        if (check)
            check(dlg);
        if (in.type >= 0) {
            auto* type = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_FOREIGN_TYPE));
            type->SetCurSel(in.type);
            // SetCurSel sends no CBN_SELCHANGE by itself. Without this message the dialog would
            // not adapt its other controls to the new type.
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FOREIGN_TYPE, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(type->GetSafeHwnd()));
        }
        if (in.header)
            dlg->SetDlgItemText(IDC_FOREIGN_HEADER, in.header);
        if (in.trailer)
            dlg->SetDlgItemText(IDC_FOREIGN_TRAILER, in.trailer);
        dlg->SendMessage(WM_COMMAND, in.button);
        if (dlg->GetResult() == -1)
            dlg->EndDialog(IDCANCEL); // refused input: leave the test's loop
    };
}

CString Text(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

// Compares the whole text with the resource string, so it finds only messages shown without
// inserted values. It searches everything logged since the last AfxClearMessageBoxLog, and a test
// with several phases has to clear the log between them.
bool BoxShown(UINT id) {
    for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
        if (box.text == Text(id))
            return true;
    return false;
}

// Records what Burn Image hands the image compilation.
class CRecordingImageDocument : public CImageBurnDocument {
public:
    // The recorded values are static because Burn Image creates the document through the maker and
    // the test never holds the object. They outlive each document, so SetUp has to reset them.
    static inline int s_reads = 0;
    static inline int s_writes = 0;
    static inline CForeignImageParameters s_parameters;
    static inline int s_foreign = 0;
    int ReadImage(PFile* raw) override {
        // Counted before the base class does the work, so a read that fails counts too.
        ++s_reads;
        return CImageBurnDocument::ReadImage(raw);
    }
    int SetForeignImageParameters(const CForeignImageParameters& p) override {
        // Stored before the call goes on to the real document, so the test sees what was handed
        // over whatever the base class returns.
        s_parameters = p;
        ++s_foreign;
        return CImageBurnDocument::SetForeignImageParameters(p);
    }
    void WriteCD() override {
        ++s_writes;
        CImageBurnDocument::WriteCD();
    }
    static void Reset() {
        s_reads = s_writes = s_foreign = 0;
        s_parameters = CForeignImageParameters();
    }
};

// A disc image of one Mode 1 track of blocks data blocks, as the image recorder writes one.
std::vector<unsigned char> KdgImage(unsigned blocks) {
    // The track's data comes first and the chunks follow it. With 16 blocks the data takes 16 *
    // 2048 = 32768 bytes, the first chunk starts at 32768, and the 36 bytes of trailer make a file
    // of 32804.
    const std::size_t firstChunk = blocks * 2048u;
    // clang-format off
    const unsigned char trailer[] = {
        'T', 'I', 'N', 'F', 0, 0, 0, 12,
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0, 0,   // start 0, length (below), flags 0, mode 0
        'E', 'N', 'D', '!', 0, 0, 0, 0,
        'K', 'E', 'L', 'O', 0, 0, 0, 0,          // the first chunk's offset (below)
    };
    // clang-format on
    std::vector<unsigned char> out(firstChunk, 0);
    out.insert(out.end(), std::begin(trailer), std::end(trailer));
    // The length field lies 12 bytes into the chunk, after the four-byte name, the four-byte size
    // and the four-byte start. It counts bytes, not blocks. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_TRUE(PutBE32(out, firstChunk + 12, static_cast<std::uint32_t>(firstChunk)));
    EXPECT_TRUE(PutBE32(out, out.size() - 4, static_cast<std::uint32_t>(firstChunk)));
    return out;
}

// Runs each test against a started application whose image document is replaced by the recording
// one. Message boxes are answered by a hook, so nothing waits for a user.
class BurnImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        // A box is recognised by its text: the first entry of m_answers whose string matches gives
        // the button, and any other box is answered with OK.
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            for (auto& [id, answer] : m_answers)
                if (box.text == Text(id))
                    return answer;
            return IDOK;
        });
        CRecordingImageDocument::Reset();
        // Saved before anything in SetUp can fail. TearDown runs even after a failed ASSERT here
        // and must find the maker to put back.
        m_previousMaker = GetBurnImageDocumentMaker();
        SetBurnImageDocumentMaker([] { return std::make_unique<CRecordingImageDocument>(); });
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(theApp.GetRecorder().GetDriver(), nullptr);
        // Drops whatever the start itself reported, so the tests see only messages from their own
        // actions.
        AfxClearMessageBoxLog();
    }
    void TearDown() override {
        // The session stops while the message box hook is still set, so a box shown during
        // shutdown is still answered. The hook captures the fixture and has to be gone before the
        // fixture is destroyed.
        m_session.Stop();
        SetBurnImageDocumentMaker(m_previousMaker);
        AfxSetMessageBoxHook(nullptr);
    }

    ScopedConfig m_config;
    AppSession m_session;
    kelotest::TempDir m_dir;
    std::vector<std::pair<UINT, int>> m_answers;
    BurnImageDocumentMaker m_previousMaker;
};

TEST_F(BurnImageTest, AKeloImageIsReadAndGoesToWriting) {
    const auto image = m_dir / "IMAGE.KDG";
    const std::vector<unsigned char> bytes = KdgImage(16);
    kelotest::WriteFileBytes(image, bytes.data(), bytes.size());
    theApp.OpenDocumentFile(image.c_str());
    EXPECT_EQ(CRecordingImageDocument::s_reads, 1);
    EXPECT_EQ(CRecordingImageDocument::s_foreign, 0);
    // Either the write step or the recorder's refusal; never "not a valid image".
    EXPECT_FALSE(BoxShown(IDS_NOT_A_KELO_IMAGE));
    EXPECT_TRUE(CRecordingImageDocument::s_writes == 1 || BoxShown(IDS_CANNOT_BURN_IMAGE));
}

TEST_F(BurnImageTest, ADamagedKeloImageIsRefusedAndAMissingFileEndsSilently) {
    std::vector<unsigned char> bytes = KdgImage(4);
    // Four blocks put the first chunk at 8192, or 0x2000, in a file of 8228 bytes. The changed low
    // byte makes the stored offset 0x20F0, which is 8432 and past the end.
    bytes[bytes.size() - 1] = 0xF0; // the first chunk lies beyond the file
    const auto image = m_dir / "broken.kdg";
    kelotest::WriteFileBytes(image, bytes.data(), bytes.size());
    theApp.OpenDocumentFile(image.c_str());
    EXPECT_TRUE(BoxShown(IDS_NOT_A_KELO_IMAGE));
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);

    AfxClearMessageBoxLog();
    // The first half has already counted a read and logged a box, so both records start afresh
    // before the missing file is tried.
    CRecordingImageDocument::Reset();
    theApp.OpenDocumentFile((m_dir / "missing.kdg").c_str());
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
    EXPECT_EQ(CRecordingImageDocument::s_reads, 0);
}

TEST_F(BurnImageTest, AForeignImageIsDescribedAndTheDialogKeepsItsSettings) {
    // 1,000,000 bytes of audio are not whole blocks: "Ignore" adds the 400 left to the trailer.
    const auto iso = m_dir / "foreign.iso";
    const std::vector<unsigned char> bytes(1000000, 0x11);
    kelotest::WriteFileBytes(iso, bytes.data(), bytes.size());
    {
        DialogScript script;
        script.Then(Answer(IDOK));
        script.Then(Settings({kForeignTypeAudio, "0", "0"}));
        script.Then(Answer(IDCANCEL)); // the block-size question: Ignore
        theApp.OpenDocumentFile(iso.c_str());
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(BoxShown(IDS_SINGLE_AUDIO_TRACK));
    ASSERT_EQ(CRecordingImageDocument::s_foreign, 1);
    const CForeignImageParameters& p = CRecordingImageDocument::s_parameters;
    EXPECT_EQ(p.mode, kForeignModeAudio);
    EXPECT_EQ(p.blockSize, 2352);
    EXPECT_EQ(p.raw, 1);
    EXPECT_EQ(p.header, 0);
    // The trailer was entered as 0. The 400 are 1000000 - 425 * 2352, added by the answer to the
    // block-size question.
    EXPECT_EQ(p.trailer, 400);
    EXPECT_EQ((1000000 - p.header - p.trailer) / 2352, 425);

    // The next Burn Image of the run starts from the same choices.
    EXPECT_EQ(theApp.GetForeignImageSettings().typeIndex, kForeignTypeAudio);
    DialogScript again;
    again.Then(Answer(IDOK));
    again.Then(Settings({.button = IDCANCEL}, [](CDialog* dlg) {
        EXPECT_EQ(static_cast<CComboBox*>(dlg->GetDlgItem(IDC_FOREIGN_TYPE))->GetCurSel(),
                  kForeignTypeAudio);
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_FOREIGN_RAW), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(dlg->GetDlgItem(IDC_FOREIGN_BLOCK_SIZE)->IsWindowEnabled());
    }));
    theApp.OpenDocumentFile(iso.c_str());
    EXPECT_TRUE(again.Done());
    // Still the one call from the first run: cancelling the settings hands nothing to a document.
    EXPECT_EQ(CRecordingImageDocument::s_foreign, 1);
}

TEST_F(BurnImageTest, HeaderAndTrailerLongerThanTheImageAreRefused) {
    CForeignImageSettings remembered;
    CForeignImageParameters p;
    DialogScript script;
    script.Then(Answer(IDOK));
    // 3000 + 3000 is more than the 4096 bytes of the image. The dialog itself closes with OK, and
    // the settings then open again for the next step.
    script.Then(Settings({kForeignTypeMode1, "3000", "3000"}));
    // 4096 - 2048 leaves exactly one block of 2048 bytes, so no block-size question follows and
    // the script needs no step for it.
    script.Then(Settings({kForeignTypeMode1, "2048", "0"}));
    EXPECT_TRUE(AskForeignImageParameters(4096, remembered, TRUE, nullptr, p));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(BoxShown(IDS_HEADER_TRAILER_TOO_LONG));
    EXPECT_EQ(p.header, 2048);
    EXPECT_EQ(p.trailer, 0);
    EXPECT_EQ(p.blockSize, 2048);
}

TEST_F(BurnImageTest, CorrectShowsTheSettingsAgainAndMode2NeedsDiscAtOnce) {
    CForeignImageSettings remembered;
    CForeignImageParameters p;
    {
        DialogScript script;
        script.Then(Answer(IDOK));
        // 4196 bytes are two blocks of 2048 and 100 left over, which brings up the block-size
        // question.
        script.Then(Settings({kForeignTypeMode1, "0", "0"}));
        script.Then(Answer(IDOK)); // the block-size question: Correct
        // Type and trailer stay as entered the first time. A header of 100 takes up the rest, and
        // 4096 bytes remain as two whole blocks.
        script.Then(Settings({-1, "100", nullptr}));
        EXPECT_TRUE(AskForeignImageParameters(4196, remembered, TRUE, nullptr, p));
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(p.header, 100);
        EXPECT_EQ(p.trailer, 0);
    }
    {
        // Data Mode 2 on a recorder without disc-at-once: message 5055, the dialog is cancelled.
        DialogScript script;
        script.Then(Answer(IDOK));
        script.Then(Settings({kForeignTypeMode2, "0", "0"}));
        // 4704 is exactly two blocks of 2352, so the size raises no question and the refusal comes
        // from the FALSE for disc-at-once alone.
        EXPECT_FALSE(AskForeignImageParameters(4704, remembered, FALSE, nullptr, p));
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(BoxShown(IDS_IMAGE_NEEDS_DAO));
        // The Mode 1 choice comes from the first block of this test, which shares the remembered
        // settings.
        EXPECT_EQ(remembered.typeIndex, kForeignTypeMode1); // not taken over
    }
}

TEST_F(BurnImageTest, TheSettingsDialogFollowsTheTypeOfImage) {
    // The state expected of the dialog's controls after a type is chosen. The selected entry is an
    // index into the block size list, where 0 is 2352 and 1 is 2048.
    struct Row {
        int type;
        int blockSizes;
        int selected;
        BOOL listEnabled;
        UINT raw;
        BOOL rawEnabled;
        BOOL scrambledEnabled;
    };
    const Row rows[] = {
        {kForeignTypeMode1, 2, 1, TRUE, BST_UNCHECKED, TRUE, TRUE},
        {kForeignTypeMode2, 2, 0, FALSE, BST_CHECKED, FALSE, TRUE},
        {kForeignTypeAudio, 1, 0, FALSE, BST_CHECKED, FALSE, FALSE},
        {kForeignTypeHfs, 2, 1, FALSE, BST_UNCHECKED, FALSE, TRUE},
    };
    for (const Row& row : rows) {
        // Fresh settings for each row, so that no row opens with the type chosen in the one
        // before.
        CForeignImageSettings remembered;
        DialogScript script;
        script.Then([&row](CDialog* dlg) {
            auto* type = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_FOREIGN_TYPE));
            type->SetCurSel(row.type);
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FOREIGN_TYPE, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(type->GetSafeHwnd()));
            auto* sizes = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_FOREIGN_BLOCK_SIZE));
            EXPECT_EQ(sizes->GetCount(), row.blockSizes) << row.type;
            EXPECT_EQ(sizes->GetCurSel(), row.selected) << row.type;
            EXPECT_EQ(sizes->IsWindowEnabled(), row.listEnabled) << row.type;
            EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_FOREIGN_RAW), row.raw) << row.type;
            EXPECT_EQ(dlg->GetDlgItem(IDC_FOREIGN_RAW)->IsWindowEnabled(), row.rawEnabled)
                << row.type;
            EXPECT_EQ(dlg->GetDlgItem(IDC_FOREIGN_SCRAMBLED)->IsWindowEnabled(),
                      row.scrambledEnabled);
            dlg->SendMessage(WM_COMMAND, IDOK);
        });
        CDlgForeignImageSettings dialog(remembered, TRUE);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(remembered.typeIndex, row.type);
        // Indexed by the type of image, so the order here has to follow the values of the
        // kForeignType constants.
        const int expectedMode[] = {kForeignModeData1, kForeignModeData2, kForeignModeAudio,
                                    kForeignModeHfs};
        EXPECT_EQ(dialog.GetMode(), expectedMode[row.type]);
    }

    // "Raw Data" switches the block size between 2352 (locked) and 2048.
    CForeignImageSettings remembered;
    DialogScript script;
    script.Then([](CDialog* dlg) {
        dlg->CheckDlgButton(IDC_FOREIGN_RAW, BST_CHECKED);
        // CheckDlgButton only changes the mark. The click has to be sent as well for the dialog to
        // switch the block size.
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FOREIGN_RAW, BN_CLICKED),
                         reinterpret_cast<LPARAM>(dlg->GetDlgItem(IDC_FOREIGN_RAW)->GetSafeHwnd()));
        auto* sizes = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_FOREIGN_BLOCK_SIZE));
        EXPECT_EQ(sizes->GetCurSel(), 0);
        EXPECT_FALSE(sizes->IsWindowEnabled());
        dlg->SetDlgItemText(IDC_FOREIGN_HEADER, "-5"); // refused, the dialog stays
        dlg->SendMessage(WM_COMMAND, IDOK);
        // The refused value leaves the same dialog open, so this one step goes on to correct the
        // header and press OK again.
        EXPECT_FALSE(dlg->GetResult() == IDOK);
        dlg->SetDlgItemText(IDC_FOREIGN_HEADER, "16");
        dlg->SendMessage(WM_COMMAND, IDOK);
    });
    CDlgForeignImageSettings dialog(remembered, TRUE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetBlockSize(), 2352);
    EXPECT_EQ(remembered.header, 16);
    EXPECT_TRUE(BoxShown(IDS_BAD_BYTE_COUNT));
}

} // namespace
