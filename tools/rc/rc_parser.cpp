// kelvo-rc: the parser of resource statements: languages, string tables, dialogs, menus,
// toolbars and embedded or inline data.
#include "rc_parser.h"

#include <algorithm>
#include <map>
#include <set>

#include "rc_constants.h"
#include "rc_expression.h"

namespace fs = std::filesystem;

namespace kelvorc {

namespace {

// The styles and flags the compiler sets itself, from the table of Windows constants.
const uint32_t MF_GRAYED = windowsValue("MF_GRAYED");
const uint32_t MF_DISABLED = windowsValue("MF_DISABLED");
const uint32_t MF_CHECKED = windowsValue("MF_CHECKED");
const uint32_t MF_POPUP = windowsValue("MF_POPUP");
const uint32_t MF_MENUBARBREAK = windowsValue("MF_MENUBARBREAK");
const uint32_t MF_MENUBREAK = windowsValue("MF_MENUBREAK");
const uint32_t MF_SEPARATOR = windowsValue("MF_SEPARATOR");
const uint32_t MF_HELP = windowsValue("MF_HELP");
const uint32_t WS_CHILD = windowsValue("WS_CHILD");
const uint32_t WS_VISIBLE = windowsValue("WS_VISIBLE");
const uint32_t WS_TABSTOP = windowsValue("WS_TABSTOP");
const uint32_t WS_GROUP = windowsValue("WS_GROUP");
const uint32_t WS_BORDER = windowsValue("WS_BORDER");
const uint32_t WS_POPUP = windowsValue("WS_POPUP");
const uint32_t WS_SYSMENU = windowsValue("WS_SYSMENU");
const uint32_t WS_CAPTION = windowsValue("WS_CAPTION");
const uint32_t DS_SETFONT = windowsValue("DS_SETFONT");

// Walks the token stream once, statement by statement; m_language is the default set by top-level
// LANGUAGE, and m_resources collects each finished resource in script order after add's duplicate
// check.
class Parser {
public:
    Parser(Context& ctx, TokenStream& lexer, fs::path scriptDir) : m_ctx(ctx), m_in(lexer), m_dir(std::move(scriptDir)) {}

    std::vector<Resource> parse() {
        while (m_in.peek().kind != Tok::End) statement();
        // The resources are moved out, so one Parser serves one parse call, as parseScript uses
        // it.
        return std::move(m_resources);
    }

private:
    // --- helpers

    Token expect(Tok kind, const char* what) {
        // The token is consumed before the check; a mismatch throws through fail, so the caller
        // never sees it.
        Token t = m_in.next();
        if (t.kind != kind) fail(t.loc, std::string("expected ") + what + " but found " + describe(t));
        return t;
    }
    void expectComma() {
        Token t = m_in.next();
        if (!t.is(",")) fail(t.loc, "expected ',' but found " + describe(t));
    }
    bool acceptComma() {
        // Consumes the token only when it is a comma, so optional arguments can be tested without
        // losing anything.
        if (!m_in.peek().is(",")) return false;
        m_in.next();
        return true;
    }
    void expectBegin(const char* what) {
        Token t = m_in.next();
        if (!t.isBegin()) fail(t.loc, std::string("expected BEGIN of ") + what + " but found " + describe(t));
    }

    int64_t expr() {
        Expression e(m_ctx, m_in, false);
        return e.parse();
    }
    // Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF gives -1 and 0x100000005 gives 5.
    int intExpr() { return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(expr()))); }

    // A style list: terms joined by '|', where "NOT x" clears x from what the defaults and the
    // terms before it have set.
    uint32_t styleExpr(uint32_t initial) {
        uint32_t value = initial;
        for (;;) {
            // NOT takes a single unary operand, so NOT A | B clears A and then sets B.
            if (m_in.peek().isWord("NOT")) {
                m_in.next();
                Expression e(m_ctx, m_in, false);
                value &= ~static_cast<uint32_t>(e.parseUnaryOnly());
            } else {
                Expression e(m_ctx, m_in, false);
                // A term stops before '|' but keeps tighter operators, so A + B is one term; from
                // WS_CHILD | WS_VISIBLE, NOT WS_VISIBLE | WS_BORDER leaves WS_CHILD | WS_BORDER.
                value |= static_cast<uint32_t>(e.parseTerm());
            }
            if (!m_in.peek().is("|")) return value;
            m_in.next();
        }
    }

    std::u16string stringArg(const char* what) {
        // At least one string literal is required, else expect fails naming what.
        Token t = expect(Tok::String, what);
        std::u16string s = t.utf16();
        while (m_in.peek().kind == Tok::String) s += m_in.next().utf16();  // adjacent literals join
        return s;
    }

    // Control text: a string, or a resource number (an icon's), kept as "#n".
    std::u16string textArg() {
        if (m_in.peek().kind == Tok::String) return stringArg("text");
        // A number or expression such as 101 becomes the text "#101".
        return asciiToUtf16("#" + std::to_string(intExpr()));
    }

    void skipMemoryOptions() {
        // These options match in any case and are skipped; nothing of them reaches the output.
        static const std::set<std::string> options = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                                      "PURE", "IMPURE", "SHARED", "NONSHARED"};
        while (m_in.peek().kind == Tok::Ident && options.count(upperAscii(m_in.peek().text))) m_in.next();
    }

    uint16_t languageArgs() {
        Token at = m_in.peek();
        int64_t primary = expr();
        expectComma();
        int64_t sub = expr();
        // Both parts are range-checked and packed as sub << 10 | primary: primary 7 with sub 1
        // gives 0x407; errors point at the first token.
        if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) fail(at.loc, "language out of range");
        return static_cast<uint16_t>((sub << 10) | primary);
    }

    // LANGUAGE, CHARACTERISTICS and VERSION between a resource's header and its BEGIN.
    bool commonOption(uint16_t& language) {
        const Token& t = m_in.peek();
        if (t.isWord("LANGUAGE")) {
            m_in.next();
            language = languageArgs();
            return true;
        }
        if (t.isWord("CHARACTERISTICS") || t.isWord("VERSION")) {
            m_in.next();
            // CHARACTERISTICS and VERSION values are evaluated, so their names must resolve, and
            // then discarded.
            expr();
            return true;
        }
        return false;
    }

    void add(Resource r) {
        for (const Resource& other : m_resources) {
            // A duplicate needs the same type number, type name, id and language; the same id
            // under another type or language is allowed.
            if (other.typeId == r.typeId && other.typeName == r.typeName && other.id == r.id && other.language == r.language) {
                fail(r.loc, "duplicate resource: id " + std::to_string(r.id) + " of this type and language is already defined at line " +
                                std::to_string(other.loc.line));
            }
        }
        m_resources.push_back(std::move(r));
    }

    // --- statements

    void statement() {
        const Token& t = m_in.peek();
        if (t.isWord("LANGUAGE")) {
            m_in.next();
            // A top-level LANGUAGE changes the language of every later resource; a LANGUAGE inside
            // one resource's header changes only that resource.
            m_language = languageArgs();
            return;
        }
        if (t.isWord("STRINGTABLE")) {
            m_in.next();
            stringTable();
            return;
        }
        // A name starting a statement must be a #define, so a misspelled keyword is reported as
        // such; a built-in constant alone cannot start an id here.
        if (t.kind == Tok::Ident && !m_ctx.isDefined(t.text)) fail(t.loc, "unknown keyword or name '" + t.text + "'");
        // Other tokens that may begin the id expression are a number, '(' and '-'.
        if (t.kind != Tok::Ident && t.kind != Tok::Number && !t.is("(") && !t.is("-"))
            fail(t.loc, "expected a resource statement but found " + describe(t));

        Resource r;
        r.loc = t.loc;
        r.language = m_language;
        int64_t id = expr();
        // Ids must fit 0 to 65535, so an id such as -1 fails here.
        if (id < 0 || id > 0xFFFF) fail(r.loc, "resource id " + std::to_string(id) + " out of range (0 to 65535)");
        r.id = static_cast<int>(id);

        Token type = m_in.next();
        if (type.kind == Tok::Number) {
            r.typeId = static_cast<int>(type.number);
            // A numbered type must be 1 to 65535; it then takes the same data path as named types.
            if (type.number <= 0 || type.number > 0xFFFF) fail(type.loc, "resource type out of range");
            dataResource(r, type);
            return;
        }
        if (type.kind == Tok::String) {
            // String type names are upper-cased, so "png" and PNG name the same type for the
            // duplicate check.
            r.typeName = upperAscii(type.text);
            dataResource(r, type);
            return;
        }
        if (type.kind != Tok::Ident) fail(type.loc, "expected a resource type but found " + describe(type));
        std::string kw = upperAscii(type.text);
        // DIALOG and DIALOGEX share one parser; the flag enables the help ids only DIALOGEX
        // accepts.
        if (kw == "DIALOG" || kw == "DIALOGEX") return dialog(r, kw == "DIALOGEX");
        if (kw == "MENU" || kw == "MENUEX") return menu(r, kw == "MENUEX");
        if (kw == "TOOLBAR") return toolbar(r);
        // VERSIONINFO is consumed up to its matching END and adds no resource.
        if (kw == "VERSIONINFO") return skipBlock(type);
        if (kw == "ACCELERATORS" || kw == "STRINGTABLE" || kw == "MESSAGETABLE" || kw == "DESIGNINFO")
            fail(type.loc, kw + " resources are not supported here");
        // Types listed here are stored by number; every other keyword keeps its upper-cased name.
        static const std::map<std::string, int> standard = {{"CURSOR", 12}, {"BITMAP", 2}, {"ICON", 14}, {"FONT", 8},
                                                            {"RCDATA", 10}, {"DLGINIT", 240}, {"HTML", 23}, {"MANIFEST", 24}};
        auto it = standard.find(kw);
        if (it != standard.end()) {
            r.typeId = it->second;
        } else {
            r.typeName = kw;  // a custom type such as PNG or XML
        }
        dataResource(r, type);
    }

    // A resource of raw bytes: a file embedded as it is, or an inline BEGIN ... END block.
    void dataResource(Resource& r, const Token& type) {
        r.kind = Resource::Kind::Bytes;
        // After the memory and common options exactly one source must follow: a file name string
        // or a BEGIN block.
        skipMemoryOptions();
        while (commonOption(r.language)) {
        }
        const Token& t = m_in.peek();
        if (t.kind == Tok::String) {
            Token file = m_in.next();
            std::string name = file.text;  // raw: backslashes are folder separators here
            size_t dbl;
            while ((dbl = name.find("\\\\")) != std::string::npos) name.erase(dbl, 1);
            fs::path path = scriptPath(m_dir, name);
            std::optional<std::vector<unsigned char>> data = readBinaryFile(path);
            if (!data) fail(file.loc, "cannot open file '" + name + "'");
            // Every embedded file is recorded so the depfile lists it.
            m_ctx.dependencies.push_back(path);
            r.bytes = std::move(*data);
        } else if (t.isBegin()) {
            m_in.next();
            inlineData(r.bytes);
        } else {
            std::string what = type.kind == Tok::Ident ? "'" + type.text + "'" : describe(type);
            fail(t.loc, "unknown resource type " + what + " or missing file name: expected \"file\" or BEGIN but found " + describe(t));
        }
        add(std::move(r));
    }

    // Numbers are 16-bit words (32-bit with an L suffix), strings their bytes without a terminator.
    void inlineData(std::vector<unsigned char>& out) {
        for (;;) {
            const Token& t = m_in.peek();
            // isEnd is the END keyword, Tok::End the end of input; only the keyword closes the
            // block.
            if (t.isEnd()) {
                m_in.next();
                return;
            }
            if (t.kind == Tok::End) fail(t.loc, "missing END of data block");
            // Commas are optional separators here and add no bytes.
            if (t.is(",")) {
                m_in.next();
                continue;
            }
            if (t.kind == Tok::String) {
                std::vector<unsigned char> b = m_in.next().bytes();
                out.insert(out.end(), b.begin(), b.end());
                continue;
            }
            Expression e(m_ctx, m_in, false);
            uint32_t v = static_cast<uint32_t>(e.parse());
            int n = e.sawLong() ? 4 : 2;
            // Bytes are written low byte first: 1, 2L yields 01 00 02 00 00 00, and an L anywhere
            // in the expression, even in a macro, widens it to four bytes.
            for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
    }

    void skipBlock(const Token& start) {
        // depth counts nested BEGIN/END pairs, and the block ends when the outermost BEGIN is
        // closed; running out of input reports the keyword that started it.
        int depth = 0;
        for (;;) {
            Token t = m_in.next();
            if (t.kind == Tok::End) fail(start.loc, "missing END of " + start.text + " block");
            if (t.isBegin()) ++depth;
            if (t.isEnd() && --depth == 0) return;
        }
    }

    void stringTable() {
        // A LANGUAGE in the table's header applies to this table only; m_language stays unchanged.
        uint16_t language = m_language;
        skipMemoryOptions();
        while (commonOption(language)) {
        }
        expectBegin("STRINGTABLE");
        for (;;) {
            const Token& t = m_in.peek();
            if (t.isEnd()) {
                m_in.next();
                return;
            }
            if (t.kind == Tok::End) fail(t.loc, "missing END of STRINGTABLE");
            Resource r;
            r.kind = Resource::Kind::String;
            r.typeId = 6;
            r.loc = t.loc;
            r.language = language;
            // Each entry becomes its own resource; the comma between id and text is optional, and
            // add rejects an id repeated in the same language, across tables too.
            int64_t id = expr();
            if (id < 0 || id > 0xFFFF) fail(r.loc, "string id " + std::to_string(id) + " out of range (0 to 65535)");
            r.id = static_cast<int>(id);
            acceptComma();
            r.text = stringArg("the string's text");
            add(std::move(r));
        }
    }

    // --- dialogs

    void dialog(Resource& r, bool extended) {
        // The four position and size numbers come first, each truncated to 32 bits by intExpr.
        r.kind = Resource::Kind::Dialog;
        r.typeId = 5;
        skipMemoryOptions();
        Dialog& d = r.dialog;
        d.x = intExpr();
        expectComma();
        d.y = intExpr();
        expectComma();
        d.cx = intExpr();
        expectComma();
        d.cy = intExpr();
        // DIALOGEX may add a help id after the size; it is evaluated and discarded.
        if (extended && acceptComma()) expr();  // help id

        bool haveStyle = false, haveCaption = false, haveFont = false;
        uint32_t style = 0;
        for (;;) {
            // Header options come in any order until BEGIN; a later STYLE replaces an earlier one,
            // since styleExpr starts from 0 each time.
            if (commonOption(r.language)) continue;
            const Token& t = m_in.peek();
            if (t.isBegin()) break;
            Token kw = m_in.next();
            if (kw.isWord("STYLE")) {
                style = styleExpr(0);
                haveStyle = true;
            } else if (kw.isWord("EXSTYLE")) {
                d.exStyle = styleExpr(0);
            } else if (kw.isWord("CAPTION")) {
                d.caption = stringArg("the caption");
                haveCaption = true;
            } else if (kw.isWord("FONT")) {
                // The font's size, name and up to three further numbers are read and discarded;
                // only the presence of FONT is kept.
                expr();
                expectComma();
                stringArg("the font name");
                for (int i = 0; i < 3 && acceptComma(); ++i) expr();  // weight, italic, character set
                haveFont = true;
            } else if (kw.isWord("MENU") || kw.isWord("CLASS")) {
                // The MENU or CLASS name is checked for its token kind and not stored.
                Token name = m_in.next();
                if (name.kind != Tok::String && name.kind != Tok::Ident && name.kind != Tok::Number)
                    fail(name.loc, "expected a name after " + kw.text);
            } else {
                fail(kw.loc, "unknown keyword " + describe(kw) + " in the dialog's header");
            }
        }
        // Without STYLE a dialog is a bordered popup with a system menu; CAPTION and FONT add their bits.
        d.style = haveStyle ? style : (WS_POPUP | WS_BORDER | WS_SYSMENU);
        // Example: STYLE WS_POPUP with a CAPTION gives WS_POPUP | WS_CAPTION; the default bits are
        // used only when STYLE is absent.
        if (haveCaption) d.style |= WS_CAPTION;
        if (haveFont) d.style |= DS_SETFONT;

        expectBegin("the dialog");
        for (;;) {
            const Token& t = m_in.peek();
            if (t.isEnd()) {
                m_in.next();
                break;
            }
            if (t.kind == Tok::End) fail(t.loc, "missing END of the dialog");
            // Controls are read until the dialog's END; input ending first is an error.
            d.controls.push_back(control(extended));
        }
        add(std::move(r));
    }

    struct ControlKind {
        const char* keyword;
        const char* className;
        uint32_t style;  // besides WS_CHILD | WS_VISIBLE
        // Whether a text argument comes before the id.
        bool hasText;
    };

    static const ControlKind* controlKind(const std::string& word) {
        static const ControlKind kinds[] = {
            {"LTEXT", "Static", windowsValue("SS_LEFT") | WS_GROUP, true},
            {"RTEXT", "Static", windowsValue("SS_RIGHT") | WS_GROUP, true},
            {"CTEXT", "Static", windowsValue("SS_CENTER") | WS_GROUP, true},
            {"PUSHBUTTON", "Button", windowsValue("BS_PUSHBUTTON") | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", "Button", windowsValue("BS_DEFPUSHBUTTON") | WS_TABSTOP, true},
            {"PUSHBOX", "Button", windowsValue("BS_PUSHBOX") | WS_TABSTOP, true},
            {"GROUPBOX", "Button", windowsValue("BS_GROUPBOX"), true},
            {"CHECKBOX", "Button", windowsValue("BS_CHECKBOX") | WS_TABSTOP, true},
            {"AUTOCHECKBOX", "Button", windowsValue("BS_AUTOCHECKBOX") | WS_TABSTOP, true},
            {"RADIOBUTTON", "Button", windowsValue("BS_RADIOBUTTON"), true},
            {"AUTORADIOBUTTON", "Button", windowsValue("BS_AUTORADIOBUTTON"), true},
            {"STATE3", "Button", windowsValue("BS_3STATE") | WS_TABSTOP, true},
            {"AUTO3STATE", "Button", windowsValue("BS_AUTO3STATE") | WS_TABSTOP, true},
            {"EDITTEXT", "Edit", windowsValue("ES_LEFT") | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", "ComboBox", WS_TABSTOP, false},
            {"LISTBOX", "ListBox", windowsValue("LBS_NOTIFY") | WS_BORDER, false},
            {"SCROLLBAR", "ScrollBar", windowsValue("SBS_HORZ"), false},
        };
        // word arrives upper-cased from control, so the keywords match in any case.
        for (const ControlKind& k : kinds)
            if (word == k.keyword) return &k;
        return nullptr;
    }

    static std::string className(const Token& t) {
        static const std::map<std::string, std::string> names = {{"BUTTON", "Button"}, {"EDIT", "Edit"},
                                                                 {"STATIC", "Static"}, {"LISTBOX", "ListBox"},
                                                                 {"COMBOBOX", "ComboBox"}, {"SCROLLBAR", "ScrollBar"}};
        auto it = names.find(upperAscii(t.text));
        // The six standard classes match in any case and return their usual spelling; any other
        // name gives an empty string.
        return it == names.end() ? std::string() : it->second;
    }

    void position(Control& c) {
        c.x = intExpr();
        expectComma();
        c.y = intExpr();
        expectComma();
        c.cx = intExpr();
        expectComma();
        c.cy = intExpr();
    }

    // Optional trailing ", exstyle [, helpid]" and a control data block.
    void controlTail(Control& c, bool extended) {
        // The optional extended style starts from 0; DIALOGEX may add a help id, read and
        // discarded.
        if (acceptComma()) {
            c.exStyle = styleExpr(0);
            if (extended && acceptComma()) expr();
        }
        if (m_in.peek().isBegin()) {
            std::vector<unsigned char> ignored;
            m_in.next();
            // A control data block is parsed like inline data into a buffer that is thrown away,
            // so it still has to be well-formed.
            inlineData(ignored);
        }
    }

    Control control(bool extended) {
        Token kw = m_in.next();
        if (kw.kind != Tok::Ident) fail(kw.loc, "expected a control statement but found " + describe(kw));
        std::string word = upperAscii(kw.text);
        Control c;
        const uint32_t base = WS_CHILD | WS_VISIBLE;

        if (word == "CONTROL") {
            c.text = textArg();
            expectComma();
            c.id = intExpr();
            expectComma();
            const Token& cls = m_in.peek();
            if (cls.kind == Tok::String) {
                c.className = stringArg("a class name");
            } else if (cls.kind == Tok::Ident) {
                Token name = m_in.next();
                // Name resolution order: a standard class, then a #define whose body starts with a
                // quote and holds exactly one string, then a class-name macro from the built-in
                // table; anything else fails.
                std::string known = className(name);
                auto macro = builtinClassNames().find(name.text);
                auto def = m_ctx.defines.find(name.text);
                if (!known.empty()) {
                    c.className = asciiToUtf16(known);
                } else if (def != m_ctx.defines.end() && def->second.body.size() >= 2 && def->second.body.front() == '"') {
                    std::vector<Token> body = tokenizeFragment(m_ctx, def->second.body, def->second.loc);
                    if (body.size() != 1 || body[0].kind != Tok::String) fail(name.loc, "'" + name.text + "' is not a class name");
                    c.className = body[0].utf16();
                } else if (macro != builtinClassNames().end()) {
                    c.className = asciiToUtf16(macro->second);
                } else {
                    fail(name.loc, "unknown window class " + describe(name));
                }
            } else {
                fail(cls.loc, "expected a window class but found " + describe(cls));
            }
            expectComma();
            // The style list starts from WS_CHILD | WS_VISIBLE, so NOT WS_VISIBLE can remove a
            // default.
            c.style = styleExpr(base);
            expectComma();
            position(c);
            controlTail(c, extended);
            return c;
        }
        if (word == "ICON") {
            // ICON icon, id, x, y [, cx, cy [, style [, exstyle]]]
            c.className = u"Static";
            c.text = textArg();
            expectComma();
            c.id = intExpr();
            expectComma();
            c.x = intExpr();
            expectComma();
            c.y = intExpr();
            c.style = base | windowsValue("SS_ICON");
            // The size is optional, and a style list, extended style and data block may follow
            // only after cx and cy.
            if (acceptComma()) {
                c.cx = intExpr();
                expectComma();
                c.cy = intExpr();
                if (acceptComma()) {
                    c.style = styleExpr(c.style);
                    controlTail(c, extended);
                }
            }
            return c;
        }
        // Every other control keyword comes from controlKind; one not listed there fails.
        const ControlKind* kind = controlKind(word);
        if (!kind) fail(kw.loc, "unknown keyword " + describe(kw) + " in a dialog");
        c.className = asciiToUtf16(kind->className);
        if (kind->hasText) {
            c.text = textArg();
            expectComma();
        }
        c.id = intExpr();
        expectComma();
        position(c);
        c.style = base | kind->style;
        if (acceptComma()) {
            // A given style list builds on the keyword's defaults, so NOT WS_TABSTOP removes the
            // tab stop from a PUSHBUTTON.
            c.style = styleExpr(c.style);
            controlTail(c, extended);
        } else if (word == "COMBOBOX") {
            c.style |= 0x1;  // CBS_SIMPLE when no style is given
        }
        return c;
    }

    // --- menus

    void menu(Resource& r, bool extended) {
        r.kind = Resource::Kind::Menu;
        r.typeId = 4;
        skipMemoryOptions();
        while (commonOption(r.language)) {
        }
        expectBegin("the menu");
        // The items up to the menu's END are read here, popups recursively.
        r.menu = menuItems(extended);
        add(std::move(r));
    }

    std::vector<MenuItem> menuItems(bool extended) {
        std::vector<MenuItem> items;
        for (;;) {
            Token t = m_in.next();
            if (t.isEnd()) return items;
            if (t.kind == Tok::End) fail(t.loc, "missing END of the menu");
            MenuItem item;
            if (t.isWord("MENUITEM")) {
                if (m_in.peek().isWord("SEPARATOR")) {
                    // MENUITEM SEPARATOR carries only the separator flag: no text and no id
                    // argument.
                    m_in.next();
                    item.flags = MF_SEPARATOR;
                } else {
                    item.text = stringArg("the item's text");
                    if (extended) {
                        menuExArgs(item, false);
                    } else {
                        expectComma();
                        item.id = intExpr();
                        item.flags = menuOptions();
                    }
                    // An item whose flags include the separator bit, for instance through a MENUEX
                    // type, loses its text.
                    if (item.flags & MF_SEPARATOR) item.text.reset();
                }
            } else if (t.isWord("POPUP")) {
                item.text = stringArg("the popup's text");
                if (extended) {
                    menuExArgs(item, true);
                } else {
                    item.flags = menuOptions();
                }
                item.flags |= MF_POPUP;
                expectBegin("the popup");
                // Each popup level is held under a NestingGuard while its items are read.
                NestingGuard guard(m_ctx, t.loc, "popup menu");
                item.children = menuItems(extended);
            } else {
                fail(t.loc, "unknown keyword " + describe(t) + " in a menu");
            }
            items.push_back(std::move(item));
        }
    }

    // MENU options: GRAYED, INACTIVE, CHECKED, ... after a comma, separated by commas or spaces.
    uint32_t menuOptions() {
        static const std::map<std::string, uint32_t> options = {{"GRAYED", MF_GRAYED}, {"INACTIVE", MF_DISABLED},
                                                                {"CHECKED", MF_CHECKED}, {"MENUBARBREAK", MF_MENUBARBREAK},
                                                                {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP}};
        uint32_t flags = 0;
        // A comma demands a known option next, so a trailing comma or an unknown word after one
        // fails; options may also follow each other with spaces: ", GRAYED CHECKED" sets both
        // flags.
        bool needOption = acceptComma();
        for (;;) {
            const Token& t = m_in.peek();
            auto it = t.kind == Tok::Ident ? options.find(upperAscii(t.text)) : options.end();
            if (it == options.end()) {
                if (needOption) fail(t.loc, "unknown menu option " + describe(t));
                return flags;
            }
            m_in.next();
            flags |= it->second;
            needOption = acceptComma();
        }
    }

    // MENUEX: "text" [, id [, type [, state [, helpid]]]] with empty arguments allowed.
    void menuExArgs(MenuItem& item, bool popup) {
        int64_t values[4] = {0, 0, 0, 0};
        int count = popup ? 4 : 3;
        for (int i = 0; i < count && acceptComma(); ++i) {
            const Token& t = m_in.peek();
            // An empty slot, a comma or a token that ends the item, leaves 0: "Open", 100, , 3
            // gives id 100, type 0 and state 3, so flags 3.
            if (t.is(",") || t.isBegin() || t.isEnd() || t.isWord("MENUITEM") || t.isWord("POPUP")) continue;
            values[i] = expr();
        }
        item.id = static_cast<int>(values[0]);
        // The type and state are merged into one flag word; a popup's help id is read and dropped.
        item.flags = static_cast<uint32_t>(values[1] | values[2]);
    }

    // --- toolbars

    void toolbar(Resource& r) {
        r.kind = Resource::Kind::Toolbar;
        r.typeId = 241;
        skipMemoryOptions();
        // The toolbar's width and height come first, before any LANGUAGE option.
        r.toolbar.width = intExpr();
        expectComma();
        r.toolbar.height = intExpr();
        while (commonOption(r.language)) {
        }
        expectBegin("the toolbar");
        for (;;) {
            Token t = m_in.next();
            if (t.isEnd()) break;
            if (t.kind == Tok::End) fail(t.loc, "missing END of the toolbar");
            if (t.isWord("BUTTON")) {
                // Example: BUTTON 101 SEPARATOR BUTTON 102 gives ids 101, 0, 102; a separator is
                // stored as id 0.
                r.toolbar.ids.push_back(intExpr());
            } else if (t.isWord("SEPARATOR")) {
                r.toolbar.ids.push_back(0);
            } else {
                fail(t.loc, "unknown keyword " + describe(t) + " in a toolbar");
            }
        }
        add(std::move(r));
    }

    Context& m_ctx;
    TokenStream& m_in;
    fs::path m_dir;
    // Resources before any top-level LANGUAGE get this default.
    uint16_t m_language = 1033;
    std::vector<Resource> m_resources;
};

}  // namespace

std::vector<Resource> parseScript(Context& ctx, TokenStream& in, const std::filesystem::path& scriptDir) {
    // A fresh Parser per call, reading the whole stream to its end.
    return Parser(ctx, in, scriptDir).parse();
}

}  // namespace kelvorc
