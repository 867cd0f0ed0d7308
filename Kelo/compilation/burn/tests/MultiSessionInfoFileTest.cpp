// The multisession information file and its unique name: the name collides with nothing in the
// root and wraps around, the file holds exactly what the document writes with its flag set, and
// its temporary file lives exactly as long as the item.
#include "Kelo/compilation/burn/MultiSessionInfoFile.h"
#include "Kelo/compilation/burn/UniqueFileNameInDir.h"
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "base/PFile.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CMemFile.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A child with an ISO name.
class CNamedItem : public CCompDirItem {
public:
    explicit CNamedItem(std::string name) : m_text(std::move(name)) {}
    CIsoName* GetName(int) override { return &m_holder; }

private:
    class CHolder : public CIsoName {
    public:
        explicit CHolder(std::string& text) : m_text(text) {}
        const char* GetText() override { return m_text.data(); }
        int GetLength() override { return static_cast<int>(m_text.size()); }
        int GetType() override { return kIsoNameIso; }

    private:
        std::string& m_text;
    };
    std::string m_text;
    CHolder m_holder{m_text};
};

// A folder whose count children are one object naming itself with each name from start on, so
// that every number can be taken without 65535 items.
class CCrowdedFolder : public CCompDirItem {
public:
    CCrowdedFolder(std::uint16_t start, int count) : m_start(start), m_count(count) {}
    int GetChildCount() override { return m_count; }
    CIsoItem* GetFirstChild() override {
        m_cursor = 0;
        return Child();
    }
    CIsoItem* GetNextChild(CIsoItem*) override {
        ++m_cursor;
        return Child();
    }

private:
    class CChild : public CCompDirItem {
    public:
        explicit CChild(CCrowdedFolder& folder) : m_folder(folder) {}
        CIsoName* GetName(int) override {
            char text[16];
            CUniqueFileNameInDir::FormName(
                static_cast<std::uint16_t>(m_folder.m_start + m_folder.m_named++), text);
            m_name.reset(new CNamedItem(text));
            return m_name->GetName(kIsoNameIso);
        }

    private:
        CCrowdedFolder& m_folder;
        std::unique_ptr<CNamedItem> m_name;
    };
    CIsoItem* Child() {
        if (m_cursor >= m_count)
            return nullptr;
        CIsoItem* child = &m_child;
        return child;
    }

    std::uint16_t m_start;
    int m_count;
    int m_cursor = 0;
    int m_named = 0;
    CChild m_child{*this};
};

std::string NameOf(CIsoName& name) {
    return std::string(name.GetText(), name.GetLength());
}

TEST(UniqueFileNameInDir, TheDigitsAreTheNibblesLowestFirst) {
    CCompDirItem empty;
    CUniqueFileNameInDir name(&empty, 0x1234);
    EXPECT_EQ(NameOf(name), "_MSI4321.KDI");
    EXPECT_EQ(name.GetLength(), 12);
    EXPECT_EQ(name.GetType(), kIsoNameIso);
}

TEST(UniqueFileNameInDir, ATakenNameGivesTheNextNumbersName) {
    struct Case {
        std::uint16_t start;
        std::vector<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        {0x1234, {"_MSI4321.KDI"}, "_MSI5321.KDI"},
        {0x1234, {"_MSI4321.KDI", "_MSI5321.KDI", "README.TXT"}, "_MSI6321.KDI"},
        // A name that only begins like one of them is no collision.
        {0x1234, {"_MSI4321.KD", "_MSI4321.KDI;1"}, "_MSI4321.KDI"},
        // The number wraps from 0xFFFF to 0.
        {0xFFFF, {"_MSIFFFF.KDI"}, "_MSI0000.KDI"},
    };
    for (const Case& c : cases) {
        CCompDirItem folder;
        for (const std::string& n : c.taken)
            folder.AddChild(new CNamedItem(n));
        CUniqueFileNameInDir name(&folder, c.start);
        EXPECT_EQ(NameOf(name), c.expected);
    }
}

TEST(UniqueFileNameInDir, AFolderWithEveryNameTakenHasNoFreeName) {
    CCrowdedFolder full(0x8000, 65535);
    bool thrown = false;
    try {
        CUniqueFileNameInDir name(&full, 0x8000);
    } catch (CUniqueFileNameInDir::Exception e) {
        thrown = e == CUniqueFileNameInDir::kNoFreeName;
    }
    EXPECT_TRUE(thrown);
    // One name short of that, the last number tried (0x7FFE) is free; 0x7FFF is never tried.
    CCrowdedFolder almost(0x8000, 65534);
    CUniqueFileNameInDir name(&almost, 0x8000);
    EXPECT_EQ(NameOf(name), "_MSIEFF7.KDI");
}

// A document whose compilation file says whether the flag was set while it was written.
class CTestSource : public CInfoFileSource {
public:
    void SetInfoFileFlag(int on) override {
        flag = on;
        flagLog.push_back(on);
    }
    void SerializeCompilation(CArchive& ar) override {
        if (failure == 1)
            AfxThrowFileException(CFileException::diskFull);
        if (failure == 2)
            AfxThrowMemoryException();
        ar.WriteString(flag ? "JUNK" : "STMP");
        ar.WriteString(body.c_str());
    }
    int flag = 0;
    std::vector<int> flagLog;
    int failure = 0;
    std::string body = "compilation";
};

class MultiSessionInfoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestBurnApp().Reset();
        TestBurnApp().m_strCacheFolder = m_dir.Str();
    }
    void TearDown() override { TestBurnApp().Reset(); }
    std::vector<std::filesystem::path> TempFiles() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            files.push_back(entry.path());
        return files;
    }
    static std::string Contents(CMultiSessionInfoFile& file) {
        std::unique_ptr<PFile> data(file.OpenData());
        EXPECT_TRUE(data);
        if (!data || data->GetError() != 0)
            return {};
        std::string text(static_cast<size_t>(file.GetSize()) + 16, '\0');
        unsigned got = 0;
        data->Read(text.data(), static_cast<unsigned>(text.size()), &got);
        text.resize(got);
        return text;
    }
    kelotest::TempDir m_dir;
};

TEST_F(MultiSessionInfoFileTest, TheFileHoldsTheDocumentWrittenWithItsFlagSet) {
    CTestSource source;
    auto file = std::make_unique<CMultiSessionInfoFile>(source);
    ASSERT_EQ(TempFiles().size(), 1u);
    const std::filesystem::path temp = TempFiles().front();
    EXPECT_EQ(temp.filename().string().rfind("KEL", 0), 0u) << temp;
    EXPECT_EQ(file->GetTempPath(), temp.string());

    // The same serialisation into memory, with the flag set, is the file's size and contents.
    CMemFile memory;
    {
        source.flag = 1;
        CArchive ar(&memory, CArchive::store);
        source.SerializeCompilation(ar);
        ar.Close();
        source.flag = 0;
    }
    EXPECT_EQ(file->GetSize(), static_cast<int>(memory.GetLength()));
    EXPECT_EQ(Contents(*file), "JUNKcompilation");
    EXPECT_EQ(source.flagLog, (std::vector<int>{1, 0}));
    EXPECT_EQ(file->GetAttributes(), 387);
    EXPECT_NE(file->GetFileTime(0).dwLowDateTime | file->GetFileTime(0).dwHighDateTime, 0u);

    source.body = "a longer compilation";
    file->Update(source);
    EXPECT_EQ(Contents(*file), "JUNKa longer compilation");
    EXPECT_EQ(file->GetSize(), 24);

    file.reset();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MultiSessionInfoFileTest, FailuresBecomeItsExceptionsAndClearTheFlag) {
    struct Case {
        int failure;
        CMultiSessionInfoFile::Exception expected;
    };
    for (const Case& c : {Case{1, CMultiSessionInfoFile::kWriteFailed},
                          Case{2, CMultiSessionInfoFile::kNoMemory}}) {
        CTestSource source;
        CMultiSessionInfoFile file(source);
        source.failure = c.failure;
        int thrown = -1;
        try {
            file.Update(source);
        } catch (CMultiSessionInfoFile::Exception e) {
            thrown = e;
        }
        EXPECT_EQ(thrown, c.expected);
        EXPECT_EQ(source.flag, 0);
        // Creating one from a failing document leaves no temporary file behind.
        try {
            CMultiSessionInfoFile failed(source);
            ADD_FAILURE() << "no exception";
        } catch (CMultiSessionInfoFile::Exception e) {
            EXPECT_EQ(e, c.expected);
        }
        EXPECT_EQ(TempFiles().size(), 1u);
    }
    TestBurnApp().m_strCacheFolder = (m_dir / "missing").string();
    CTestSource source;
    int thrown = -1;
    try {
        CMultiSessionInfoFile file(source);
    } catch (CMultiSessionInfoFile::Exception e) {
        thrown = e;
    }
    EXPECT_EQ(thrown, CMultiSessionInfoFile::kNoTempName);
}

TEST_F(MultiSessionInfoFileTest, TheEntryAnswersAsAFileWithItsNames) {
    CTestSource source;
    CMultiSessionInfoFile file(source);
    file.SetNames("_MSI4321.KDI");
    CIsoItem& item = file;
    EXPECT_EQ(item.GetFileItem(), static_cast<CIsoFileItem*>(&file));
    EXPECT_EQ(NameOf(*item.GetName(kIsoNameIso)), "_MSI4321.KDI");
    const std::string joliet = NameOf(*item.GetName(kIsoNameJoliet));
    ASSERT_EQ(joliet.size(), 24u);
    EXPECT_EQ(joliet.substr(0, 4), std::string("\0_\0M", 4));
    EXPECT_EQ(item.GetName(kIsoNameJoliet)->GetType(), kIsoNameJoliet);
    EXPECT_STREQ(static_cast<CItemKind&>(file).GetName(), "_MSI4321.KDI");

    // The state is the low two bits of the flag word.
    EXPECT_EQ(file.SetFlags(1, 0x84), 0x84);
    EXPECT_EQ(file.SetState(3), 0x84);
    EXPECT_EQ(file.GetState(), 3);
    EXPECT_TRUE(file.TestFlags(0x80));
    EXPECT_EQ(file.SetFlags(0, 0x80), 0x07);
    EXPECT_FALSE(file.TestFlags(0x80));
    file.SetStatus(5);
    EXPECT_EQ(file.GetStatus(), 5);
}

} // namespace
