// The resource-script reader of kelorc: a small preprocessor (#define, #include, #if and its
// kin, #pragma code_page) and the statements of a script. String tables are read into entries;
// menus, accelerators, dialogs, bitmaps, icons, version information and other resources are
// recognised and passed over for now, and listed so that the tool can say what it skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelorc {

struct StringEntry {
    std::uint32_t id;
    std::string text;  // UTF-8
    std::string where; // file:line
};

// A resource's name: a number, or a string when name is not empty.
struct ResName {
    std::uint32_t id = 0;
    std::string name;
};

struct DialogItem {
    std::string cls;
    std::string text;
    long long id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    ResName name;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, font, menu;
    int fontSize = 8;
    std::vector<DialogItem> items;
};

// Menus flattened: a pop-up (flag 0x10) is followed by its items; 0x80 ends a level.
struct MenuItem {
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    std::string text;
};

struct Menu {
    ResName name;
    std::vector<MenuItem> items;
};

struct Accel {
    std::uint8_t fVirt = 0;
    std::uint16_t key = 0;
    std::uint16_t cmd = 0;
};

struct AccelTable {
    ResName name;
    std::vector<Accel> entries;
};

// BITMAP, ICON, CURSOR: the file's bytes.
struct FileResource {
    ResName name;
    std::string type;
    std::string path;
    std::vector<unsigned char> bytes;
};

struct ToolBar {
    ResName name;
    int width = 16, height = 15;
    std::vector<std::uint32_t> ids;
};

struct VersionInfo {
    bool present = false;
    std::uint32_t fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
    std::uint32_t fileFlags = 0, fileOS = 0, fileType = 0;
    std::vector<std::pair<std::string, std::string>> strings;
    std::uint32_t translation = 0;
};

struct OtherResource {
    std::string type; // MENU, DIALOGEX, BITMAP...
    std::string name;
    std::string where;
};

struct Script {
    std::vector<StringEntry> strings; // sorted by id once Parse succeeds
    std::vector<OtherResource> others;
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<AccelTable> accelerators;
    std::vector<FileResource> files;
    std::vector<ToolBar> toolbars;
    VersionInfo version;
    std::vector<std::string> dependencies; // every file read, the script first
};

class RcParser {
public:
    explicit RcParser(std::vector<std::string> includeDirs);

    // Defines an object-like macro, as -D does.
    void Define(const std::string& name, const std::string& value);
    // Reads a header for its #defines only (the resource header of the ids).
    bool ReadHeader(const std::string& path, Script& script);
    // Reads a script. On failure Error() says where and why.
    bool Parse(const std::string& path, Script& script);

    const std::string& Error() const { return m_error; }

private:
    struct Token {
        enum Kind { Word, Number, String, Punct, End } kind = End;
        std::string text; // the word, the string's UTF-8 value, or the punctuation
        std::string where;
    };

    struct Macro {
        std::string body;
        bool functionLike = false;
    };

    bool ReadFile(const std::string& path, bool headerOnly, int depth);
    bool Directive(const std::string& line, const std::string& dir, const std::string& where,
                   bool headerOnly, int depth, std::vector<int>& conds);
    bool Tokenize(const std::string& text, const std::string& where, std::vector<Token>& out);
    bool Expand(std::vector<Token>& tokens, int depth);
    bool EvalCondition(const std::string& expr, const std::string& where, long long& value);
    std::string FindInclude(const std::string& name, const std::string& fromDir, bool angle) const;
    std::string ToUtf8(const std::string& bytes) const;

    // Statement level, over m_tokens.
    bool ParseStatements(Script& script);
    bool ParseStringTable(Script& script);
    // The window resources (RcWindowResources.cpp).
    void DefineSystemNames();
    bool ParseWindowResource(const Token& first, const std::string& type, Script& script,
                             bool& handled);
    bool ParseDialog(const ResName& name, bool ex, Script& script);
    bool ParseDialogItem(const std::string& keyword, Dialog& dialog);
    bool ParseMenu(const ResName& name, Script& script);
    bool ParseMenuLevel(Menu& menu);
    bool ParseAccelerators(const ResName& name, Script& script);
    bool ParseToolBar(const ResName& name, Script& script);
    bool ParseVersionInfo(Script& script);
    bool ParseVersionBlock(Script& script, int depth);
    bool ParseFileResource(const ResName& name, const std::string& type, Script& script);
    bool ParseStyle(std::uint32_t& style);
    bool SkipOptions();
    bool ExpectComma();
    bool ParseInt(long long& value);
    bool ParseTextOrNumber(std::string& text);
    bool SkipBlock();
    bool ParseExpression(long long& value);
    bool ParseOr(long long& value);
    bool ParseAnd(long long& value);
    bool ParseAdd(long long& value);
    bool ParseUnary(long long& value);
    const Token& Peek(size_t ahead = 0) const;
    Token Next();
    bool Fail(const std::string& where, const std::string& message);

    std::vector<std::string> m_includeDirs;
    std::map<std::string, Macro> m_macros;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_codePage = 0;
    std::string m_error;
    bool m_systemNames = false;
    Script* m_script = nullptr;
};

// Escapes text as the body of a C++ string literal.
std::string CxxLiteral(const std::string& text);

} // namespace kelorc
