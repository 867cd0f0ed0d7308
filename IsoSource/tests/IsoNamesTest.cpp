// The names KeloMkIso gives local files, by the ISO compilation's rules.
#include "IsoSource/mkiso/IsoNames.h"

#include <gtest/gtest.h>

using namespace mkiso;

TEST(IsoNames, LongNamesByLevel) {
    struct Case {
        const char* name;
        int number;
        int level;
        bool folder;
        const char* iso;
    } cases[] = {
        {"readme", 1, kLevel1, false, "README"},
        {"a.b.c.txt", 1, kLevel1, false, "ABC.TXT"},
        {"my.dir", 1, kLevel1, true, "MYDIR"},
        {"Very long file name.html", 1, kLevel1, false, "VERYNAME.HTM"},
        {"Very long file name.html", 2, kLevel1, false, "VERNAME1.HTM"},
        {"Verylongname.text", 1, kLevel1, false, "VERYNAME.TEX"},
        {"Grüße.txt", 1, kLevel2, false, "GR__E.TXT"},
        {"This is a rather long file name exceeding the ISO limit.txt", 1, kLevel2, false,
         "THIS_IS_A_RAT_THE_ISO_LIMIT.TXT"},
        {"archive.tar.gz", 1, kLevel2, false, "ARCHIVETAR.GZ"},
        // Dots alone made "." and an empty folder name.
        {"...", 1, kLevel2, false, "_"},
        {"....", 1, kLevel1, true, "_"},
        {"...", 3, kLevel1, false, "_2"},
        {".hidden", 1, kLevel2, false, ".HIDDEN"},
        // "NAME." is "NAME" to readers: an empty extension loses its dot.
        {"readme.", 1, kLevel2, false, "README"},
        {"x.y.", 2, kLevel1, false, "XY1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeIsoName(c.name, c.number, c.level, c.folder), c.iso) << c.name;
}

TEST(IsoNames, CollidingNamesAreNumberedInListOrder) {
    auto names = MakeFolderIsoNames({{"report.txt", false},
                                     {"Report.txt", false},
                                     {"REPORT.TXT", false},
                                     {"REPORT1.TXT", false}},
                                    kLevel2);
    // The fourth's own name was taken by a numbered one: it is numbered on.
    EXPECT_EQ(names, (std::vector<std::string>{"REPORT.TXT", "REPORT1.TXT", "REPORT2.TXT",
                                               "REPORT11.TXT"}));
    // "a." and "a" are one name to readers: the second is numbered.
    EXPECT_EQ(
        MakeFolderIsoNames({{"a", false}, {"a.", false}, {"b.", false}, {"b", true}}, kLevel2),
        (std::vector<std::string>{"A", "A1", "B", "B1"}));
    std::vector<NameRequest> eleven(11, {"Very long file name.html", false});
    auto level1 = MakeFolderIsoNames(eleven, kLevel1);
    EXPECT_EQ(level1[1], "VERNAME1.HTM");
    EXPECT_EQ(level1[10], "VENAME10.HTM");
}

TEST(IsoNames, JolietNamesAreBigEndianUcs2CutTo64Characters) {
    EXPECT_EQ(ToJolietName("NEW"), std::string("\0N\0E\0W", 6));
    EXPECT_EQ(ToJolietName("ü"), std::string("\0\xFC", 2));
    EXPECT_EQ(ToJolietName(std::string(70, 'a')).size(), 128u);
    EXPECT_EQ(FromJolietName(ToJolietName("Grüße €")), "Grüße €");
}

// Mended: Joliet names kept the characters the Joliet rules forbid (* / : ; ? \), and a name
// longer than 64 characters lost its extension with nothing said.
TEST(IsoNames, JolietNamesReplaceForbiddenCharactersAndKeepTheExtension) {
    const std::string stem200(196, 's');
    const std::string euro = "\xE2\x82\xAC";     // U+20AC, one unit
    const std::string clef = "\xF0\x9D\x84\x9E"; // U+1D11E, a surrogate pair
    struct Case {
        std::string name;
        bool folder;
        std::string joliet; // UTF-8 of what the name becomes
        bool cut;
    };
    const Case cases[] = {
        {"semi;colon.txt", false, "semi_colon.txt", false},
        {"a*b?c:d\\e/f.txt", false, "a_b_c_d_e_f.txt", false},
        {std::string("tab\there\x01.txt"), false, "tab_here_.txt", false},
        {"plain name (1).tar.gz", false, "plain name (1).tar.gz", false},
        {std::string(64, 'x'), false, std::string(64, 'x'), false},
        {stem200 + ".txt", false, std::string(60, 's') + ".txt", true},
        {stem200 + ".txt", true, std::string(64, 's'), true}, // a folder has no extension
        {"." + std::string(80, 'h'), false, "." + std::string(63, 'h'), true},
        {"x." + std::string(70, 'e'), false, "x." + std::string(62, 'e'), true}, // all extension
        {std::string(59, 'a') + clef + "b.txt", false, std::string(59, 'a') + ".txt", true},
        {std::string(58, 'a') + clef + "b.txt", false, std::string(58, 'a') + clef + ".txt", true},
        {std::string(61, 'a') + euro + "bb.txt", false, std::string(60, 'a') + ".txt", true},
        {"...", false, "___", false},
        // Bytes that are no UTF-8 character are Latin-1 each: an encoded surrogate, a value
        // past U+10FFFF and a longer form of "/" made halves of pairs and a "/" of their own.
        {"y\xED\xA0\x80.txt", false, "y\u00ED\u00A0\u0080.txt", false},
        {"x\xF7\xBF\xBF\xBF.txt", false, "x\u00F7\u00BF\u00BF\u00BF.txt", false},
        {"z\xC0\xAF.txt", false, "z\u00C0\u00AF.txt", false},
        {"ok\xF4\x8F\xBF\xBF", false, "ok\U0010FFFF", false},
        {std::string(70, '.'), true, std::string(64, '_'), true},
        {"..x", false, "..x", false},
    };
    for (const Case& c : cases) {
        bool cut = !c.cut;
        const std::string joliet = MakeJolietName(c.name, c.folder, &cut);
        EXPECT_EQ(FromJolietName(joliet), c.joliet) << c.name;
        EXPECT_EQ(cut, c.cut) << c.name;
        EXPECT_LE(joliet.size(), 128u) << c.name;
    }
    EXPECT_EQ(MakeJolietName("NEW", false), std::string("\0N\0E\0W", 6));
}

// The table a folder's names are looked up in grows past the size it was made for and keeps
// every name with its number; a name already there is not taken again.
TEST(IsoNames, NameTableKeepsEveryNameAsItGrows) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("NAME" + std::to_string(i) + ".TXT");
    CNameTable table(1);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(table.Insert(names[static_cast<size_t>(i)], i))
            << names[static_cast<size_t>(i)];
    EXPECT_FALSE(table.Insert("NAME7.TXT", 1000));
    for (int i = 0; i < 300; ++i) {
        const int* number = table.Find(names[static_cast<size_t>(i)]);
        ASSERT_NE(number, nullptr) << names[static_cast<size_t>(i)];
        EXPECT_EQ(*number, i);
    }
    EXPECT_EQ(table.Find("NAME300.TXT"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
}
