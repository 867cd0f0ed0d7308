// The registry store: keys and values kept in text files under a private XDG_CONFIG_HOME.
#include "platform/win32/Registry.h"
#include "platform/win32/Errors.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test works on a settings folder of its own: gtest makes a new fixture, and so a new m_dir,
// for every test. The registry finds its files through XDG_CONFIG_HOME and keeps what it read in
// memory, so the variable and that memory have to be changed together, the variable first.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        // The text is copied because the pointer from getenv need not stay good once setenv has
        // changed the variable.
        if (old)
            m_old = old;
        setenv("XDG_CONFIG_HOME", m_dir.Str().c_str(), 1);
        ResetRegistryForTesting();
    }
    // The process environment outlives the test, so it is put back here. m_dir is destroyed only
    // later, with the fixture, so its folder object is still there during the reset.
    void TearDown() override {
        // A variable that was not set has to be removed again, since an empty value is not the
        // same as none; m_old alone could not tell the two apart.
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        ResetRegistryForTesting();
    }

    // Each root has a file of its own, named after the root. The path goes by m_dir and not by the
    // variable, so it still leads to the test's folder while a test points XDG_CONFIG_HOME
    // elsewhere.
    fs::path StoreFile(const char* root) { return m_dir / "kelo" / (std::string(root) + ".reg"); }

    // The size counts the ending zero, so "text" is set as five bytes and shows up in the file as
    // text%00. A null name sets the key's default value. A failed assertion here only leaves this
    // helper; the calling test runs on.
    static void SetText(HKEY key, const char* name, const char* text) {
        ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text) + 1)),
                  ERROR_SUCCESS);
    }

    kelotest::TempDir m_dir;
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(RegistryTest, ValuesSurviveAReloadFromTheFile) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\Kelo\\Settings", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The text is made of what the file format itself uses: brackets, the equals sign, the percent
    // sign, a line end, and bytes beyond ASCII. The %20 has to come back as three characters; if
    // the percent sign were written as it is, the reader would turn it into a space.
    SetText(key, "Path", "C:\\Kelo\\tmp [x]=%20 \xC3\xA9\n");
    DWORD speed = 0xFFFFFFFF;
    ASSERT_EQ(RegSetValueEx(key, "Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&speed), 4),
              ERROR_SUCCESS);
    // A zero byte near the start shows that the length comes from the size given and not from a
    // search for an end, and the line end must not split the entry in the file.
    const BYTE blob[] = {0, 1, 0xFF, '=', '\n'};
    ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    SetText(key, nullptr, "default");
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_TRUE(fs::exists(StoreFile("HKEY_CURRENT_USER")));

    ResetRegistryForTesting(); // the next calls read the file again
    // Every part of the path is spelled in another case than at its creation, since names of keys
    // and values are matched without regard to case. The value queries below do the same with
    // "PATH" and "speed".
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\maker\\KELO\\settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char text[64];
    DWORD type = 0, size = sizeof(text);
    ASSERT_EQ(RegQueryValueEx(key, "PATH", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(text, "C:\\Kelo\\tmp [x]=%20 \xC3\xA9\n");
    EXPECT_EQ(size, std::strlen(text) + 1);

    DWORD value = 0;
    size = sizeof(value);
    ASSERT_EQ(
        RegQueryValueEx(key, "speed", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0xFFFFFFFFu);

    BYTE back[8];
    size = sizeof(back);
    ASSERT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, back, &size), ERROR_SUCCESS);
    // The size went in as 8, the room in the buffer, and must come out as the 5 bytes stored.
    // Binary data gets no zero added.
    EXPECT_EQ(size, sizeof(blob));
    EXPECT_EQ(std::memcmp(back, blob, sizeof(blob)), 0);

    size = sizeof(text);
    // An empty name means the same value as the null name it was set with.
    ASSERT_EQ(RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "default");
    RegCloseKey(key);

    // This key was only made on the way to the deeper one, yet it counts as existing. The
    // disposition still holds REG_CREATED_NEW_KEY from the first call, so the check below also
    // shows that the call writes it.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\MAKER", 0, nullptr, 0, KEY_READ, nullptr,
                             &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
}

// Changes are held until a flush and then written in one go; a flush with nothing changed leaves
// the file alone (a rewrite would put a new file, with a new inode, under the name).
TEST_F(RegistryTest, ChangesAreWrittenOnceAtAFlush) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Maker\\Kelo\\Settings", &key),
              ERROR_SUCCESS);
    for (int i = 0; i < 40; ++i)
        SetText(key, ("Value" + std::to_string(i)).c_str(), "text");
    EXPECT_FALSE(fs::exists(StoreFile("HKEY_CURRENT_USER")));
    ASSERT_EQ(FlushRegistry(), ERROR_SUCCESS);
    const std::string written = kelotest::ReadFileText(StoreFile("HKEY_CURRENT_USER"));
    // A value's line is its name, its type as a number, and its data: 1 is REG_SZ, and the ending
    // zero is kept as %00. Finding the last of the 40 values shows that one flush took them all.
    EXPECT_NE(written.find("Value39=1:text%00"), std::string::npos) << written;
    struct stat before {};
    ASSERT_EQ(stat(StoreFile("HKEY_CURRENT_USER").c_str(), &before), 0);
    DWORD type = 0, size = 0;
    // A query is put between the two looks at the inode because reading must not count as a
    // change. Both ways of flushing are then tried, by key and for the whole registry.
    EXPECT_EQ(RegQueryValueEx(key, "Value0", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(FlushRegistry(), ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(stat(StoreFile("HKEY_CURRENT_USER").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // Another root's changes are its own file's.
    EXPECT_FALSE(fs::exists(StoreFile("HKEY_CLASSES_ROOT")));
    SetText(key, "Value0", "changed");
    RegCloseKey(key);
    // Reading the store from another folder first writes what changed into the old one.
    kelotest::TempDir other;
    setenv("XDG_CONFIG_HOME", other.Str().c_str(), 1);
    // No reset is called: the changed variable alone makes this open turn to the new folder, where
    // no such key exists.
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Maker\\Kelo\\Settings", &key),
              ERROR_FILE_NOT_FOUND);
    setenv("XDG_CONFIG_HOME", m_dir.Str().c_str(), 1);
    // No registry call follows the open above, so the changed value must already have reached the
    // old folder's file without a flush being asked for.
    EXPECT_NE(kelotest::ReadFileText(StoreFile("HKEY_CURRENT_USER")).find("Value0=1:changed%00"),
              std::string::npos);
}

TEST_F(RegistryTest, QuerySizesAndErrors) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Kelo", &key), ERROR_SUCCESS);
    SetText(key, "Name", "twelve chars");
    DWORD size = 0, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    // Twelve characters and the ending zero make 13. With no buffer the call succeeds and only
    // tells the size.
    EXPECT_EQ(size, 13u);
    char small[4];
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size),
              ERROR_MORE_DATA);
    // A buffer that is too small also gets the full size back, 13 and not the 4 that went in, so a
    // caller can make room and ask again.
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // Text set without its zero still reads back terminated.
    ASSERT_EQ(RegSetValueEx(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
              ERROR_SUCCESS);
    char text[8];
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueEx(key, "Bare", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
              ERROR_SUCCESS);
    // Three bytes went in and four come out, the added zero included. The buffer was not cleared
    // beforehand, so the zero that ends the text can only come from the call.
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(text, "abc");

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Nothing", 0, KEY_READ, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    RegCloseKey(key);
    // The variable still holds the old handle value after the close; using it again has to give an
    // error, both for a second close and for a query.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumeratesInCreationOrderAndDeletes) {
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Kelo.Iso", &root), ERROR_SUCCESS);
    // The first path makes three keys at once: shell, open below it, and command below that. The
    // last name differs from shell only in case and must find that key instead of adding another.
    for (const char* sub : {"shell\\open\\command", "DefaultIcon", "Shell"}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKey(root, sub, &k), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // This older call sets the default value of the named subkey. The size is given as 0, and the
    // whole text is stored all the same.
    ASSERT_EQ(RegSetValue(root, "DefaultIcon", REG_SZ, "Kelo,1", 0), ERROR_SUCCESS);
    char text[32];
    LONG textSize = sizeof(text);
    ASSERT_EQ(RegQueryValue(root, "DefaultIcon", text, &textSize), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Kelo,1");
    textSize = sizeof(text);
    // The shell key has no default value, which this call reports as empty text with success,
    // where RegQueryValueEx would say ERROR_FILE_NOT_FOUND. The buffer still held "Kelo,1", so the
    // empty text was written by the call.
    ASSERT_EQ(RegQueryValue(root, "shell", text, &textSize), ERROR_SUCCESS);
    EXPECT_STREQ(text, "");

    char name[32];
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        // The size is the room in the buffer going in and the length without the zero coming out,
        // so it must be set anew for each key.
        DWORD size = sizeof(name);
        LONG rc = RegEnumKeyEx(root, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(size, std::strlen(name));
        names.push_back(name);
    }
    // Keys come in the order they were made, and shell keeps the spelling it was first given.
    EXPECT_EQ(names, (std::vector<std::string>{"shell", "DefaultIcon"}));
    DWORD tiny = 3;
    EXPECT_EQ(RegEnumKeyEx(root, 1, name, &tiny, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    // B is set before A so that an enumeration sorted by name would be noticed.
    SetText(root, "B", "2");
    SetText(root, "A", "1");
    DWORD size = sizeof(name), type = 0, dataSize = 0;
    ASSERT_EQ(RegEnumValue(root, 0, name, &size, nullptr, &type, nullptr, &dataSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "B");
    EXPECT_EQ(dataSize, 2u);
    size = sizeof(name);
    EXPECT_EQ(RegEnumValue(root, 2, name, &size, nullptr, &type, nullptr, &dataSize),
              ERROR_NO_MORE_ITEMS);

    // As on NT, a key with subkeys is not deleted.
    EXPECT_EQ(RegDeleteKey(root, "shell"), ERROR_ACCESS_DENIED);
    // Only the last key of the path is deleted; shell\open stays, as the reopening below confirms.
    EXPECT_EQ(RegDeleteKey(root, "shell\\open\\command"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(root, "shell\\open\\command"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(root, "b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(root, "b"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(root);

    // Nothing was flushed by hand, so the checks after this also show that the deletions and the
    // value left over have reached the file once the reset is done.
    ResetRegistryForTesting();
    HKEY open = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Kelo.Iso\\shell\\open\\command", &open),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Kelo.Iso\\shell\\open", &open), ERROR_SUCCESS);
    RegCloseKey(open);
    std::string text2 = kelotest::ReadFileText(StoreFile("HKEY_CLASSES_ROOT"));
    EXPECT_EQ(text2.find("B=1"), std::string::npos);
    EXPECT_NE(text2.find("A=1:1%00"), std::string::npos) << text2;
}

TEST_F(RegistryTest, DeletedKeyHandlesReportIt) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Gone", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Gone"), ERROR_SUCCESS);
    // The handle opened before the deletion can still be used and closed, but a write through it
    // must report the deletion and not bring the key back.
    EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2),
              ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(RegistryTest, CorruptStoreIsLeftAlone) {
    fs::create_directories(m_dir / "kelo");
    // The first line is not the KELO-REGISTRY 1 that the accepted stores start with. The
    // well-formed key line after it must not save the store.
    const std::string garbage = "something else entirely\n[Key]\n";
    kelotest::WriteFileText(StoreFile("HKEY_CURRENT_USER"), garbage);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software", &key), ERROR_BADDB);
    EXPECT_EQ(kelotest::ReadFileText(StoreFile("HKEY_CURRENT_USER")), garbage);
    EXPECT_EQ(DamagedRegistryStore(HKEY_CURRENT_USER), StoreFile("HKEY_CURRENT_USER").string());
    // No regular file under the name: a pipe, which held the read for ever waiting for a
    // writer, and a link to a device that never ends, which was read until memory ran out.
    for (const char* device : {"pipe", "/dev/zero"}) {
        SCOPED_TRACE(device);
        ResetRegistryForTesting();
        // On the first pass this removes the garbage file, on the second the pipe. For a symbolic
        // link, remove takes the link and not what it leads to, so the last removal after the loop
        // leaves the device alone.
        fs::remove(StoreFile("HKEY_CURRENT_USER"));
        if (std::string(device) == "pipe")
            ASSERT_EQ(mkfifo(StoreFile("HKEY_CURRENT_USER").c_str(), 0600), 0);
        else
            fs::create_symlink(device, StoreFile("HKEY_CURRENT_USER"));
        EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software", &key), ERROR_BADDB);
        EXPECT_EQ(DamagedRegistryStore(HKEY_CURRENT_USER), StoreFile("HKEY_CURRENT_USER").string());
        // With the store refused there is nothing to write, and the flush reports success without
        // replacing what lies under the name.
        EXPECT_EQ(FlushRegistry(), ERROR_SUCCESS);
    }
    fs::remove(StoreFile("HKEY_CURRENT_USER"));
    // The other roots are unaffected.
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Stores the reader must refuse (and leave alone) or take, each with the fault it carries.
TEST_F(RegistryTest, StoresWithDeepKeysOrOversizedTypesAreRefused) {
    // Gives a store with one key path of the given depth: nested(3) holds [k\k\k]. The path starts
    // with one k, so the loop adds one fewer than the levels asked for.
    auto nested = [](int levels) {
        std::string path = "k";
        for (int i = 1; i < levels; ++i)
            path += "\\k";
        return "KELO-REGISTRY 1\n[" + path + "]\nx=1:y%00\n";
    };
    // The cases lie on both sides of two limits. A path may have 512 levels but not 513. A type
    // must fit in 32 bits: 4294967295 is the largest that does, while 4294967297 is 2 to the 32nd
    // plus 1 and would be cut down to 1.
    struct Case {
        std::string store;
        LONG expected;
    } cases[] = {
        {nested(512), ERROR_SUCCESS},
        {nested(513), ERROR_BADDB},   // freeing or rewriting it would recurse that deep
        {nested(20000), ERROR_BADDB}, // ... and overflow the stack
        {"KELO-REGISTRY 1\n[A]\nx=4294967295:y\n", ERROR_SUCCESS},
        {"KELO-REGISTRY 1\n[A]\nx=4294967297:y\n", ERROR_BADDB}, // would read as type 1
    };
    fs::create_directories(m_dir / "kelo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store.substr(0, 60));
        kelotest::WriteFileText(StoreFile("HKEY_CURRENT_USER"), c.store);
        // The reset comes after the file is written, so the next call reads this case's store and
        // not the one held from the case before.
        ResetRegistryForTesting();
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Added", &key), c.expected);
        RegCloseKey(key);
        // A store that was taken gets the added key now, before the next case's store is
        // written in its place.
        EXPECT_EQ(FlushRegistry(), ERROR_SUCCESS);
        // Only a refused store must keep its exact bytes; one that was taken has been rewritten
        // with the added key.
        if (c.expected != ERROR_SUCCESS) {
            EXPECT_EQ(kelotest::ReadFileText(StoreFile("HKEY_CURRENT_USER")), c.store);
        }
    }
}

TEST_F(RegistryTest, KeysAreNotCreatedDeeperThanAStoreMayHold) {
    std::string path = "k";
    for (int i = 1; i < 500; ++i)
        path += "\\k";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
    HKEY deeper = nullptr;
    // The open key is 500 levels down and a to l are 12 more, which makes exactly the 512 the
    // reader takes. Depth has to be counted from the root and not from the handle the path starts
    // at.
    EXPECT_EQ(RegCreateKey(key, "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l", &deeper), ERROR_SUCCESS);
    RegCloseKey(deeper);
    // The first 12 names exist by now, so only m would be new, at level 513. It is refused at
    // creation because a file holding it would be refused as a whole at the next start.
    EXPECT_EQ(RegCreateKey(key, "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m", &deeper),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    // What was written reads back.
    ResetRegistryForTesting();
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, (path + "\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l").c_str(),
                         &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Two Kelos run at once, each with the store as it read it at its start. What the other one
// wrote in between stays where this one left a value or key as it found it; what this one
// changed stands.
TEST_F(RegistryTest, AWriteKeepsWhatAnotherInstanceWroteMeanwhile) {
    fs::create_directories(m_dir / "kelo");
    kelotest::WriteFileText(StoreFile("HKEY_CURRENT_USER"),
                            "KELO-REGISTRY 1\n"
                            "[Software\\Kelo]\n"
                            "Theirs=1:old%00\nBoth=1:old%00\nDropped=1:old%00\nMineGone=1:old%00\n"
                            "[Software\\Kelo\\Removed]\nx=1:old%00\n"
                            "[Software\\Kelo\\Kept]\nx=1:old%00\n");
    HKEY key = nullptr;
    // This open makes the instance read the store, and it has to come before the other instance's
    // write: what is read here is the state that later changes are measured against.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Kelo", &key), ERROR_SUCCESS);
    // The other instance writes its file: changes two values, drops one, adds one and a key,
    // removes a key and empties one this instance writes into.
    kelotest::WriteFileText(StoreFile("HKEY_CURRENT_USER"),
                            "KELO-REGISTRY 1\n"
                            "[Software\\Kelo]\n"
                            "Theirs=1:new%00\nBoth=1:theirs%00\nMineGone=1:old%00\n"
                            "Added=1:theirs%00\n"
                            "[Software\\Kelo\\Their Key]\ny=1:theirs%00\n");
    // Both instances changed this value since the common state, and the one written last, by this
    // instance, stands.
    SetText(key, "Both", "mine");
    SetText(key, "Mine", "mine");
    ASSERT_EQ(RegDeleteValue(key, "MineGone"), ERROR_SUCCESS);
    SetText(key, "Theirs", "old"); // written as it was read: not a change of this instance
    HKEY kept = nullptr;
    ASSERT_EQ(RegOpenKey(key, "Kept", &kept), ERROR_SUCCESS);
    // The other instance's file no longer has this key. The write brings the key back with z
    // alone; x was not touched here, so its removal over there holds.
    SetText(kept, "z", "mine");
    RegCloseKey(kept);
    RegCloseKey(key);
    ASSERT_EQ(FlushRegistry(), ERROR_SUCCESS);

    ResetRegistryForTesting(); // read back what the file holds
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Kelo", &key), ERROR_SUCCESS);
    // Each row follows from three states: the one read at first, the other instance's, and this
    // one's. Theirs goes from old to new over there and stays old here, so new is kept; Dropped is
    // missing over there and untouched here, so it stays gone.
    struct Expected {
        const char* key;
        const char* name;
        const char* text; // null: no such value
    } expected[] = {
        {"Software\\Kelo", "Theirs", "new"},          {"Software\\Kelo", "Both", "mine"},
        {"Software\\Kelo", "Dropped", nullptr},       {"Software\\Kelo", "MineGone", nullptr},
        {"Software\\Kelo", "Added", "theirs"},        {"Software\\Kelo", "Mine", "mine"},
        {"Software\\Kelo\\Their Key", "y", "theirs"}, {"Software\\Kelo\\Kept", "z", "mine"},
        {"Software\\Kelo\\Kept", "x", nullptr},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.key) + " " + e.name);
        HKEY at = nullptr;
        ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, e.key, &at), ERROR_SUCCESS);
        char text[32] = {};
        DWORD size = sizeof text;
        const LONG rc =
            RegQueryValueEx(at, e.name, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
        RegCloseKey(at);
        if (e.text) {
            EXPECT_EQ(rc, ERROR_SUCCESS);
            EXPECT_STREQ(text, e.text);
        } else {
            EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
        }
    }
    RegCloseKey(key);
    // This instance never changed the key, so its removal by the other one stands, although this
    // one still held it in memory when it wrote.
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Kelo\\Removed", &key), ERROR_FILE_NOT_FOUND);
}

} // namespace
