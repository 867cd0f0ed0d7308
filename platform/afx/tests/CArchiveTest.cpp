/*
 * Pins down the byte format of CArchive: tests store values and compare the exact bytes, then load
 * bytes and compare the values. Store runs a callback against a storing archive over a memory file
 * and returns what was written, and Load runs one against a loading archive over given bytes.
 * LoadCause wraps Load and turns an archive exception into its cause, which lets damaged input be
 * checked from a table. The small serial classes supply objects for the class and object
 * references, and their names and schema numbers appear literally in the expected bytes, so
 * renaming or renumbering one breaks those tests.
 */
#include "platform/afx/CArchive.h"
#include "platform/afx/Arrays.h"
#include "platform/afx/CMemFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// A small serial class for the object form.
class CTestItem : public CObject {
    DECLARE_SERIAL(CTestItem)
public:
    LONG m_value = 0;

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_value;
        else
            ar >> m_value;
    }
};
// Schema 1 is what the expected bytes hold as 0x01, 0x00 after the new-class tag. Without
// VERSIONABLE_SCHEMA any other number is refused, which the "wrong schema" case relies on with
// schema 7.
IMPLEMENT_SERIAL(CTestItem, CObject, 1)

// Objects that point at each other.
class CTestNode : public CObject {
    DECLARE_SERIAL(CTestNode)
public:
    LONG m_value = 0;
    // Not owned: nodes may form a cycle, so a test that loads them deletes each one by hand.
    CTestNode* m_pPeer = nullptr;

    // The peer is stored in the middle of this node's own body, so storing and loading recurse
    // through the graph. The order, value first and then peer, must be the same in both branches.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_value << m_pPeer;
        else
            ar >> m_value >> m_pPeer;
    }
};
IMPLEMENT_SERIAL(CTestNode, CObject, 0)

// Its later version, which loads every earlier one.
class CTestVersioned : public CObject {
    DECLARE_SERIAL(CTestVersioned)
public:
    // Starts at 0, a number no test archive uses, so a 1 after loading shows that Serialize ran
    // and saw the archive's schema.
    UINT m_loadedSchema = 0;
    // Nothing is written or read for the body, so an object of this class ends right after its
    // class name in the archive.
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading())
            m_loadedSchema = ar.GetObjectSchema();
    }
};
IMPLEMENT_SERIAL(CTestVersioned, CObject, VERSIONABLE_SCHEMA | 2)

namespace {

Bytes Store(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, 64); // a small buffer crosses its seams often
    write(ar);
    // Close flushes what is still in the 64-byte buffer; without it the file would lack the tail.
    // The bytes are then copied out, because the file's memory goes with the file.
    ar.Close();
    const BYTE* p = file.GetBufferPtr();
    return Bytes(p, p + file.GetLength());
}

// A file that hands out at most a few bytes per read, as a pipe may.
class CTrickleFile : public CMemFile {
public:
    // Requests under 3 bytes pass unchanged, larger ones get 1 to 3 bytes: the first call gives 1
    // + 1 % 3 = 2, the second 3, the third 1. A nonzero request is never cut to zero, which would
    // look like the end of the file.
    UINT Read(void* lpBuf, UINT nCount) override {
        m_nCalls++;
        return CMemFile::Read(lpBuf, nCount < 3 ? nCount : 1 + m_nCalls % 3);
    }
    UINT m_nCalls = 0;
};

void Load(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    // The file works directly on the caller's bytes without owning them, and its constructor wants
    // a non-const pointer, hence the cast. The vector must outlive the call.
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, 64);
    read(ar);
}

// The cause of the archive exception that read throws, or -1 when it throws none.
int LoadCause(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    int cause = -1;
    try {
        Load(bytes, read);
    } catch (CArchiveException* e) {
        // The cause is copied out first, since Delete may free the exception. Exceptions of other
        // types are not caught here and reach the test.
        cause = e->m_cause;
        e->Delete();
    }
    return cause;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Only the characters, with no length and no terminating zero: the caller writes the length in
// front by hand.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The 42 bytes follow the order of the stores. For example LONG(-2) gives FE FF FF FF, 1.5f is
// 0x3FC00000 and gives 00 00 C0 3F, and the span of 3600 seconds is 0x0E10 and gives 10 0E 00 00.
// A time takes four bytes, whatever the width of time_t.
TEST(CArchiveTest, NumbersAreLittleEndian) {
    Bytes bytes = Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x3456) << LONG(-2) << DWORD(0x89ABCDEF) << 1.5f << 2.0;
        ar << short(-3) << 'k' << int(7) << UINT(8);
        ar << CTime(0x12345678) << CTimeSpan(3600);
    });
    Bytes expected = {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                      0x00, 0x00, 0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0,
                      0x40, 0xFD, 0xFF, 'k',  7,    0,    0,    0,    8,    0,    0,
                      0,    0x78, 0x56, 0x34, 0x12, 0x10, 0x0E, 0,    0};
    EXPECT_EQ(bytes, expected);

    Load(bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        LONG l;
        DWORD dw;
        float f;
        double d;
        short s;
        char c;
        int i;
        UINT u;
        CTime t;
        CTimeSpan span;
        ar >> b >> w >> l >> dw >> f >> d >> s >> c >> i >> u >> t >> span;
        EXPECT_EQ(b, 0x12);
        EXPECT_EQ(w, 0x3456);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(dw, 0x89ABCDEFu);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(d, 2.0);
        EXPECT_EQ(s, -3);
        EXPECT_EQ(c, 'k');
        EXPECT_EQ(i, 7);
        EXPECT_EQ(u, 8u);
        EXPECT_EQ(t.GetTime(), 0x12345678);
        EXPECT_EQ(span.GetTotalHours(), 1);
    });
}

// The four bytes must be sign-extended on loading; widened as unsigned they would give 4294967295
// instead of -1.
TEST(CArchiveTest, TimeMinusOneMeansNoDateAndSurvives) {
    Bytes bytes = Store([](CArchive& ar) { ar << CTime(-1); });
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    Load(bytes, [](CArchive& ar) {
        CTime t;
        ar >> t;
        EXPECT_EQ(t.GetTime(), -1);
    });
}

// A length up to 254 takes one byte. From 255 on, an 0xFF byte comes first and then a WORD, up to
// 65533; beyond that the WORD is 0xFFFF and a DWORD follows. So 70000, which is 0x00011170, ends
// in 70 11 01 00.
TEST(CArchiveTest, StringLengthPrefixes) {
    struct Case {
        int length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        // 0xFFFE as a WORD would read back as the wide-string marker: the long form instead.
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        CString s('a', c.length);
        // A different last character makes a string that lost or shifted its end compare unequal.
        if (c.length > 0)
            s.SetAt(c.length - 1, 'z');
        Bytes bytes = Store([&](CArchive& ar) { ar << s; });
        // Must stop the test on failure, because the next line takes a range of the prefix's
        // length from these bytes.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix) << c.length;
        Load(bytes, [&](CArchive& ar) {
            CString back;
            ar >> back;
            EXPECT_TRUE(back == s) << c.length;
            EXPECT_TRUE(ar.IsBufferEmpty());
        });
    }
}

// After the marker FF FE FF the length 4 counts UTF-16 units, not characters: 'a', 0x00E9, and the
// pair 0xD83D 0xDE00, which together make the one character U+1F600. In UTF-8 they take 1, 2 and 4
// bytes.
TEST(CArchiveTest, ReadsTheWideStringFormAsUtf8) {
    Bytes bytes = {0xFF, 0xFE, 0xFF, 0x04, 'a', 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
    Load(bytes, [](CArchive& ar) {
        CString s;
        ar >> s;
        EXPECT_EQ(s, "a\xC3\xA9\xF0\x9F\x98\x80");
    });
}

// Counts have no single-byte form: a WORD up to 0xFFFE, else 0xFFFF and a DWORD. Unlike in a
// string length, 0xFFFE is an ordinary value here, and only 0xFFFF has to move to the long form.
TEST(CArchiveTest, CountForms) {
    struct Case {
        DWORD count;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes) << c.count;
        Load(bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

// Classes and objects draw indexes from one shared sequence that starts at 1, with 0 kept for
// null. The tag 0xFFFF introduces a new class with its schema and name length; a known class is
// its index with the high bit set, here 0x8001; a bare index refers to an object already stored.
TEST(CArchiveTest, ObjectFormWithClassAndObjectReferences) {
    CTestItem a, b;
    a.m_value = 0x11;
    b.m_value = 0x22;
    Bytes bytes =
        Store([&](CArchive& ar) { ar << &a << &b << &a << static_cast<CObject*>(nullptr); });
    // clang-format off
    Bytes expected = Concat({
        {0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, Text("CTestItem"), {0x11, 0, 0, 0}, // class 1, a = 2
        {0x01, 0x80, 0x22, 0, 0, 0},                                              // b = 3
        {0x02, 0x00},                                                             // a again
        {0x00, 0x00},                                                             // null
    });
    // clang-format on
    EXPECT_EQ(bytes, expected);

    Load(bytes, [](CArchive& ar) {
        CTestItem* p1 = nullptr;
        CTestItem* p2 = nullptr;
        CTestItem* p3 = nullptr;
        CTestItem dummy;
        // Starts out non-null so that the null check below proves the load overwrote it.
        CObject* p4 = &dummy;
        ar >> p1 >> p2 >> p3 >> p4;
        ASSERT_NE(p1, nullptr);
        ASSERT_NE(p2, nullptr);
        EXPECT_EQ(p1->m_value, 0x11);
        EXPECT_EQ(p2->m_value, 0x22);
        EXPECT_EQ(p3, p1);
        EXPECT_EQ(p4, nullptr);
        // p3 is the same object as p1, so there are only two objects to delete.
        delete p1;
        delete p2;
    });
}

TEST(CArchiveTest, CyclicReferencesLoadAsTheSameObjects) {
    CTestNode a, b;
    a.m_value = 1;
    b.m_value = 2;
    a.m_pPeer = &b;
    b.m_pPeer = &a;
    Bytes bytes = Store([&](CArchive& ar) { ar << &a; });
    // a: new class, value, then b (class reference 0x8001, value, a's index 2).
    Bytes expected = Concat({{0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00},
                             Text("CTestNode"),
                             {1, 0, 0, 0},
                             {0x01, 0x80, 2, 0, 0, 0, 0x02, 0x00}});
    EXPECT_EQ(bytes, expected);

    // While b's body is read, a is still loading, yet index 2 must already lead to it. This holds
    // only if an object is entered in the table before its Serialize runs.
    Load(bytes, [](CArchive& ar) {
        CTestNode* p = nullptr;
        ar >> p;
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_pPeer, nullptr);
        EXPECT_EQ(p->m_value, 1);
        EXPECT_EQ(p->m_pPeer->m_value, 2);
        EXPECT_EQ(p->m_pPeer->m_pPeer, p);
        // The peer goes first, since its pointer is read from p.
        delete p->m_pPeer;
        delete p;
    });
}

// The class takes index 1 and the 0x7FFF objects take 2 to 0x8000. That last index would collide
// with the class bit in a WORD tag, so it is written as the tag 0x7FFF and then the DWORD
// 0x00008000: six bytes, the tail compared below.
TEST(CArchiveTest, BigIndexesUseTheEscapeTag) {
    // Objects fill the indexes up to 0x8000; the next reference needs the DWORD escape.
    std::vector<CTestItem> items(0x7FFF);
    Bytes bytes = Store([&](CArchive& ar) {
        for (CTestItem& item : items)
            ar << &item;
        ar << &items.back();
    });
    Bytes tail(bytes.end() - 6, bytes.end());
    EXPECT_EQ(tail, Bytes({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));

    Load(bytes, [&](CArchive& ar) {
        std::vector<CObject*> loaded;
        for (size_t i = 0; i < items.size() + 1; ++i) {
            CObject* p = nullptr;
            ar >> p;
            loaded.push_back(p);
        }
        EXPECT_EQ(loaded.back(), loaded[items.size() - 1]);
        // The last entry repeats the one before it; dropping it keeps that object from being
        // deleted twice.
        loaded.pop_back();
        for (CObject* p : loaded)
            delete p;
    });
}

// Written by hand because the class now stores schema 2. The bytes claim schema 1 and a name of
// 0x0E, or 14, characters.
TEST(CArchiveTest, VersionableClassLoadsAnOlderSchema) {
    Bytes bytes = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}, Text("CTestVersioned")});
    Load(bytes, [](CArchive& ar) {
        CTestVersioned* p = nullptr;
        ar >> p;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_loadedSchema, 1u);
        delete p;
    });
}

TEST(CArchiveTest, DamagedArchivesThrowWithoutOverrun) {
    auto readLong = [](CArchive& ar) {
        LONG l;
        ar >> l;
    };
    auto readString = [](CArchive& ar) {
        CString s;
        ar >> s;
    };
    auto readItem = [](CArchive& ar) {
        CTestItem* p = nullptr;
        ar >> p;
        delete p;
    };
    // When the second read throws, the first object is already loaded and has to be deleted here.
    // The exception is then rethrown so that LoadCause still sees its cause.
    auto readTwoItems = [](CArchive& ar) {
        CTestItem* p = nullptr;
        CTestItem* q = nullptr;
        try {
            ar >> p >> q;
        } catch (...) {
            delete p;
            throw;
        }
        delete p;
        delete q;
    };
    // Passing no expected class accepts whatever class the archive names, so the failure comes
    // from the damage itself and not from a class mismatch.
    auto readAny = [](CArchive& ar) {
        CObject* p = ar.ReadObject(nullptr);
        delete p;
    };
    auto readArray = [](CArchive& ar) {
        CObArray* p = nullptr;
        ar >> p;
        delete p;
    };
    // Serialize is called directly, so the bytes start with the element count and carry no class
    // tag.
    auto readDWords = [](CArchive& ar) {
        CDWordArray a;
        a.Serialize(ar);
    };
    const Bytes item =
        Concat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, Text("CTestItem"), {1, 0, 0, 0}});
    // Arrays of one array each, far deeper than any document nests.
    auto nestedArrays = [](int levels) {
        // The outermost array names its class, 8 characters long, and holds one element. Each
        // further level is the class reference 0x8001 and a count of 1, and the innermost element
        // is null. At 200000 levels that is 16 + 199999 * 4 + 2 = 800014 bytes, and loading must
        // end in an exception before the recursion exhausts the stack.
        Bytes bytes = Concat({{0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00}, Text("CObArray"), {1, 0}});
        for (int i = 1; i < levels; ++i)
            bytes.insert(bytes.end(), {0x01, 0x80, 0x01, 0x00});
        bytes.insert(bytes.end(), {0x00, 0x00});
        return bytes;
    };

    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        // The exact cause matters, not just that something is thrown; a load that throws no
        // archive exception yields -1 and fails the case.
        int cause;
    } cases[] = {
        {"short number", {0x01, 0x02}, readLong, CArchiveException::endOfFile},
        {"string shorter than its length",
         {0x0A, 'a', 'b', 'c'},
         readString,
         CArchiveException::endOfFile},
        // A length near 2 GB over a few bytes must not allocate 2 GB first.
        {"huge string length",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         readString,
         CArchiveException::endOfFile},
        {"string length past any CString",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         readString,
         CArchiveException::generic},
        {"wide marker twice",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF},
         readString,
         CArchiveException::generic},
        {"unknown class", Concat({{0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00}, Text("CNope")}), readAny,
         CArchiveException::badClass},
        {"class name too long", Concat({{0xFF, 0xFF, 0x01, 0x00, 0xC8, 0x00}, Bytes(200, 'A')}),
         readAny, CArchiveException::badClass},
        {"class name cut short", Concat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, Text("CTest")}),
         readAny, CArchiveException::endOfFile},
        {"wrong schema", Concat({{0xFF, 0xFF, 0x07, 0x00, 0x09, 0x00}, Text("CTestItem")}), readAny,
         CArchiveException::badSchema},
        {"class that cannot be created",
         Concat({{0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x00}, Text("CPtrArray")}), readAny,
         CArchiveException::badClass},
        {"object of another class", item, readArray, CArchiveException::badClass},
        {"class index never defined", {0x05, 0x80}, readAny, CArchiveException::badIndex},
        {"object index never defined", {0x09, 0x00}, readAny, CArchiveException::badIndex},
        {"big tag cut short", {0xFF, 0x7F, 0x01}, readAny, CArchiveException::endOfFile},
        {"big class index never defined",
         {0xFF, 0x7F, 0x05, 0x00, 0x00, 0x80},
         readAny,
         CArchiveException::badIndex},
        // Index 2 is the first object, not a class; taken as a class it would be misread.
        {"class reference to an object", Concat({item, {0x02, 0x80}}), readTwoItems,
         CArchiveException::badIndex},
        // Index 1 is the class; taken as an object it would be misread.
        {"object reference to a class", Concat({item, {0x01, 0x00}}), readTwoItems,
         CArchiveException::badIndex},
        {"object body cut short",
         Concat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, Text("CTestItem"), {1}}), readItem,
         CArchiveException::endOfFile},
        {"objects nested 200000 deep", nestedArrays(200000), readAny, CArchiveException::generic},
        {"huge element count",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0},
         readDWords,
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCause(c.bytes, c.read), c.cause) << c.name;
}

// Each round takes 4 + 5 + 2 = 11 bytes, which does not divide the 128-byte buffer, so values
// straddle refills while the file also returns less than was asked for.
TEST(CArchiveTest, RoundTripThroughAFileThatReadsInPieces) {
    CString longText('x', 5000);
    Bytes bytes = Store([&](CArchive& ar) {
        for (int i = 0; i < 100; ++i)
            ar << LONG(i) << CString("item") << WORD(i);
        ar << longText;
    });
    CTrickleFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end, where a load would find nothing.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 128);
    for (int i = 0; i < 100; ++i) {
        LONG l;
        CString s;
        WORD w;
        ar >> l >> s >> w;
        ASSERT_EQ(l, i);
        ASSERT_EQ(s, "item");
        ASSERT_EQ(w, i);
    }
    CString back;
    ar >> back;
    EXPECT_TRUE(back == longText);
    EXPECT_TRUE(ar.IsBufferEmpty());
    // Confirms that the reads really went through the trickling override.
    EXPECT_GT(file.m_nCalls, 10u);
}

// The archive may read ahead into its buffer, so Close has to move the file back over the unread
// part: to 4 here, after one LONG. A second archive on the same file then starts at the value 2.
TEST(CArchiveTest, ClosingALoadingArchiveLeavesTheFileWhereReadingStopped) {
    Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    {
        CArchive ar(&file, CArchive::load);
        LONG l;
        ar >> l;
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 4u);
    CArchive second(&file, CArchive::load);
    LONG l;
    second >> l;
    EXPECT_EQ(l, 2);
}

// Both "\r\n" and "\n" end a line and are dropped, an empty line is kept, and a last line without
// an ending is still returned before ReadString gives false.
TEST(CArchiveTest, TextLines) {
    Bytes bytes = Store([](CArchive& ar) { ar.WriteString("one\r\ntwo\n\nlast"); });
    Load(bytes, [](CArchive& ar) {
        CString line;
        std::vector<std::string> lines;
        while (ar.ReadString(line))
            lines.push_back(line.Str());
        EXPECT_EQ(lines, std::vector<std::string>({"one", "two", "", "last"}));
    });
    Load(bytes, [](CArchive& ar) {
        char buf[3];
        ASSERT_NE(ar.ReadString(buf, sizeof buf), nullptr);
        EXPECT_STREQ(buf, "on"); // cut to the buffer, terminated inside it
    });
}

// Storing into a loading archive is refused before any data matters, so no bytes are needed.
TEST(CArchiveTest, DirectionIsChecked) {
    EXPECT_EQ(LoadCause({}, [](CArchive& ar) { ar << LONG(1); }), CArchiveException::readOnly);
}

// This failure is a CNotSupportedException, which LoadCause does not catch, so the test has its
// own handler.
TEST(CArchiveTest, NonSerialClassCannotBeStored) {
    CPtrArray notSerial;
    bool thrown = false;
    try {
        Store([&](CArchive& ar) { ar << &notSerial; });
    } catch (CNotSupportedException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

} // namespace
