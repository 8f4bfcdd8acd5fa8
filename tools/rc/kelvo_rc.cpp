// kelvo-rc: compiles a resource script (a subset of the Windows .rc language, UTF-8) into a C++
// source that defines the resource table of win/restable.h, plus a Make-style depfile.
//
//   kelvo-rc <script.rc> <out.cpp> <out.cpp.d>
//
// Supported: #include "x.h" (read for #define only), #define/#undef, #if/#ifdef/#ifndef/#elif/
// #else/#endif, #pragma (ignored); LANGUAGE; STRINGTABLE; DIALOG/DIALOGEX with the usual control
// statements; MENU/MENUEX; TOOLBAR; files embedded by any type (PNG, ICON, BITMAP, RCDATA, XML,
// ...); inline data blocks for RCDATA and custom types; VERSIONINFO is accepted and not stored.
// Errors go to stderr as "file:line: what" with exit status 1, and no output is written.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Location {
    std::string file;
    int line = 0;
};

struct CompileError {
    Location where;
    std::string what;
};

[[noreturn]] void fail(const Location& where, std::string what) {
    throw CompileError{where, std::move(what)};
}

// ---------------------------------------------------------------------------------------------
// Text

void appendUtf16(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns nullopt for a malformed sequence.
std::optional<uint32_t> decodeUtf8(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    int extra;
    uint32_t cp;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + extra >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return cp;
}

std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool equalsNoCase(const std::string& a, const char* b) {
    return upperAscii(a) == b;
}

std::u16string asciiToUtf16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Reads a whole file; a UTF-16LE script (as some editors save them) becomes UTF-8, a BOM is dropped.
std::optional<std::string> readTextFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xFE) {
        std::string utf8;
        for (size_t i = 2; i + 1 < data.size(); i += 2) {
            uint32_t u = static_cast<unsigned char>(data[i]) | (static_cast<unsigned char>(data[i + 1]) << 8);
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < data.size()) {
                uint32_t lo = static_cast<unsigned char>(data[i + 2]) | (static_cast<unsigned char>(data[i + 3]) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            appendUtf8(utf8, u);
        }
        return utf8;
    }
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
    return data;
}

std::optional<std::vector<unsigned char>> readBinaryFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Scripts written on Windows name files with backslashes ("res\\icon.png").
fs::path scriptPath(const fs::path& base, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path p(name);
    if (p.is_relative()) p = base / p;
    return p.lexically_normal();
}

// ---------------------------------------------------------------------------------------------
// Built-in names: the Windows constants a resource script uses, with their Windows values.

const std::map<std::string, int64_t>& builtinConstants() {
    static const std::map<std::string, int64_t> table = {
        // Window styles.
        {"WS_OVERLAPPED", 0x00000000}, {"WS_TILED", 0x00000000}, {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000}, {"WS_CHILDWINDOW", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
        {"WS_ICONIC", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000}, {"WS_SIZEBOX", 0x00040000}, {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_TILEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
        // Extended window styles.
        {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_NOPARENTNOTIFY", 0x00000004}, {"WS_EX_TOPMOST", 0x00000008},
        {"WS_EX_ACCEPTFILES", 0x00000010}, {"WS_EX_TRANSPARENT", 0x00000020}, {"WS_EX_MDICHILD", 0x00000040},
        {"WS_EX_TOOLWINDOW", 0x00000080}, {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200},
        {"WS_EX_CONTEXTHELP", 0x00000400}, {"WS_EX_RIGHT", 0x00001000}, {"WS_EX_LEFT", 0x00000000},
        {"WS_EX_RTLREADING", 0x00002000}, {"WS_EX_LTRREADING", 0x00000000}, {"WS_EX_LEFTSCROLLBAR", 0x00004000},
        {"WS_EX_RIGHTSCROLLBAR", 0x00000000}, {"WS_EX_CONTROLPARENT", 0x00010000}, {"WS_EX_STATICEDGE", 0x00020000},
        {"WS_EX_APPWINDOW", 0x00040000}, {"WS_EX_OVERLAPPEDWINDOW", 0x00000300}, {"WS_EX_PALETTEWINDOW", 0x00000188},
        {"WS_EX_LAYERED", 0x00080000}, {"WS_EX_NOINHERITLAYOUT", 0x00100000}, {"WS_EX_LAYOUTRTL", 0x00400000},
        {"WS_EX_COMPOSITED", 0x02000000}, {"WS_EX_NOACTIVATE", 0x08000000},
        // Dialog styles.
        {"DS_ABSALIGN", 0x0001}, {"DS_SYSMODAL", 0x0002}, {"DS_3DLOOK", 0x0004}, {"DS_FIXEDSYS", 0x0008},
        {"DS_NOFAILCREATE", 0x0010}, {"DS_LOCALEDIT", 0x0020}, {"DS_SETFONT", 0x0040}, {"DS_MODALFRAME", 0x0080},
        {"DS_NOIDLEMSG", 0x0100}, {"DS_SETFOREGROUND", 0x0200}, {"DS_CONTROL", 0x0400}, {"DS_CENTER", 0x0800},
        {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x0048},
        // Buttons.
        {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
        {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
        {"BS_USERBUTTON", 0x8}, {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB},
        {"BS_SPLITBUTTON", 0xC}, {"BS_DEFSPLITBUTTON", 0xD}, {"BS_COMMANDLINK", 0xE}, {"BS_DEFCOMMANDLINK", 0xF},
        {"BS_TYPEMASK", 0xF}, {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20}, {"BS_TEXT", 0x0},
        {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
        // Edits.
        {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        // Statics.
        {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
        {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
        {"SS_WHITEFRAME", 0x9}, {"SS_USERITEM", 0xA}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE}, {"SS_ENHMETAFILE", 0xF}, {"SS_ETCHEDHORZ", 0x10},
        {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_TYPEMASK", 0x1F}, {"SS_REALSIZECONTROL", 0x40},
        {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400},
        {"SS_REALSIZEIMAGE", 0x800}, {"SS_SUNKEN", 0x1000}, {"SS_EDITCONTROL", 0x2000},
        {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
        {"SS_ELLIPSISMASK", 0xC000},
        // Combo boxes.
        {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
        {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
        {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
        // List boxes.
        {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
        {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
        {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
        {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_COMBOBOX", 0x8000}, {"LBS_STANDARD", 0x00A00003},
        // Scroll bars.
        {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1}, {"SBS_TOPALIGN", 0x2}, {"SBS_LEFTALIGN", 0x2},
        {"SBS_BOTTOMALIGN", 0x4}, {"SBS_RIGHTALIGN", 0x4}, {"SBS_SIZEBOXTOPLEFTALIGN", 0x2},
        {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x4}, {"SBS_SIZEBOX", 0x8}, {"SBS_SIZEGRIP", 0x10},
        // List views.
        {"LVS_ICON", 0x0}, {"LVS_REPORT", 0x1}, {"LVS_SMALLICON", 0x2}, {"LVS_LIST", 0x3}, {"LVS_TYPEMASK", 0x3},
        {"LVS_SINGLESEL", 0x4}, {"LVS_SHOWSELALWAYS", 0x8}, {"LVS_SORTASCENDING", 0x10},
        {"LVS_SORTDESCENDING", 0x20}, {"LVS_SHAREIMAGELISTS", 0x40}, {"LVS_NOLABELWRAP", 0x80},
        {"LVS_AUTOARRANGE", 0x100}, {"LVS_EDITLABELS", 0x200}, {"LVS_OWNERDRAWFIXED", 0x400},
        {"LVS_ALIGNTOP", 0x0}, {"LVS_ALIGNLEFT", 0x800}, {"LVS_OWNERDATA", 0x1000}, {"LVS_NOSCROLL", 0x2000},
        {"LVS_NOCOLUMNHEADER", 0x4000}, {"LVS_NOSORTHEADER", 0x8000},
        // Tree views.
        {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4}, {"TVS_EDITLABELS", 0x8},
        {"TVS_DISABLEDRAGDROP", 0x10}, {"TVS_SHOWSELALWAYS", 0x20}, {"TVS_RTLREADING", 0x40},
        {"TVS_NOTOOLTIPS", 0x80}, {"TVS_CHECKBOXES", 0x100}, {"TVS_TRACKSELECT", 0x200},
        {"TVS_SINGLEEXPAND", 0x400}, {"TVS_INFOTIP", 0x800}, {"TVS_FULLROWSELECT", 0x1000},
        {"TVS_NOSCROLL", 0x2000}, {"TVS_NONEVENHEIGHT", 0x4000}, {"TVS_NOHSCROLL", 0x8000},
        // Toolbars, common control bars, tabs, up-downs, track bars, progress bars.
        {"TBSTYLE_BUTTON", 0x0}, {"TBSTYLE_SEP", 0x1}, {"TBSTYLE_CHECK", 0x2}, {"TBSTYLE_GROUP", 0x4},
        {"TBSTYLE_CHECKGROUP", 0x6}, {"TBSTYLE_DROPDOWN", 0x8}, {"TBSTYLE_AUTOSIZE", 0x10},
        {"TBSTYLE_NOPREFIX", 0x20}, {"TBSTYLE_TOOLTIPS", 0x100}, {"TBSTYLE_WRAPABLE", 0x200},
        {"TBSTYLE_ALTDRAG", 0x400}, {"TBSTYLE_FLAT", 0x800}, {"TBSTYLE_LIST", 0x1000},
        {"TBSTYLE_CUSTOMERASE", 0x2000}, {"TBSTYLE_REGISTERDROP", 0x4000}, {"TBSTYLE_TRANSPARENT", 0x8000},
        {"CCS_TOP", 0x1}, {"CCS_NOMOVEY", 0x2}, {"CCS_BOTTOM", 0x3}, {"CCS_NORESIZE", 0x4},
        {"CCS_NOPARENTALIGN", 0x8}, {"CCS_ADJUSTABLE", 0x20}, {"CCS_NODIVIDER", 0x40}, {"CCS_VERT", 0x80},
        {"TCS_TABS", 0x0}, {"TCS_BUTTONS", 0x100}, {"TCS_MULTILINE", 0x200}, {"TCS_FIXEDWIDTH", 0x400},
        {"TCS_TOOLTIPS", 0x4000}, {"TCS_FOCUSNEVER", 0x8000},
        {"UDS_WRAP", 0x1}, {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_ALIGNLEFT", 0x8},
        {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80},
        {"UDS_HOTTRACK", 0x100},
        {"TBS_AUTOTICKS", 0x1}, {"TBS_VERT", 0x2}, {"TBS_HORZ", 0x0}, {"TBS_TOP", 0x4}, {"TBS_BOTTOM", 0x0},
        {"TBS_LEFT", 0x4}, {"TBS_RIGHT", 0x0}, {"TBS_BOTH", 0x8}, {"TBS_NOTICKS", 0x10},
        {"TBS_ENABLESELRANGE", 0x20}, {"TBS_FIXEDLENGTH", 0x40}, {"TBS_NOTHUMB", 0x80}, {"TBS_TOOLTIPS", 0x100},
        {"PBS_SMOOTH", 0x1}, {"PBS_VERTICAL", 0x4}, {"PBS_MARQUEE", 0x8},
        // Menus.
        {"MF_STRING", 0x0}, {"MF_ENABLED", 0x0}, {"MF_GRAYED", 0x1}, {"MF_DISABLED", 0x2}, {"MF_BITMAP", 0x4},
        {"MF_CHECKED", 0x8}, {"MF_UNCHECKED", 0x0}, {"MF_POPUP", 0x10}, {"MF_MENUBARBREAK", 0x20},
        {"MF_MENUBREAK", 0x40}, {"MF_OWNERDRAW", 0x100}, {"MF_SEPARATOR", 0x800}, {"MF_HELP", 0x4000},
        {"MFT_STRING", 0x0}, {"MFT_BITMAP", 0x4}, {"MFT_MENUBARBREAK", 0x20}, {"MFT_MENUBREAK", 0x40},
        {"MFT_OWNERDRAW", 0x100}, {"MFT_RADIOCHECK", 0x200}, {"MFT_SEPARATOR", 0x800}, {"MFT_RIGHTORDER", 0x2000},
        {"MFT_RIGHTJUSTIFY", 0x4000}, {"MFS_GRAYED", 0x3}, {"MFS_DISABLED", 0x3}, {"MFS_CHECKED", 0x8},
        {"MFS_HILITE", 0x80}, {"MFS_ENABLED", 0x0}, {"MFS_UNCHECKED", 0x0}, {"MFS_UNHILITE", 0x0},
        {"MFS_DEFAULT", 0x1000},
        // Dialog and MFC command ids.
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
        {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDTRYAGAIN", 10}, {"IDCONTINUE", 11}, {"IDC_STATIC", -1},
        {"ID_SEPARATOR", 0}, {"ID_FILE_NEW", 0xE100}, {"ID_FILE_OPEN", 0xE101}, {"ID_FILE_CLOSE", 0xE102},
        {"ID_FILE_SAVE", 0xE103}, {"ID_FILE_SAVE_AS", 0xE104}, {"ID_EDIT_CLEAR", 0xE120},
        {"ID_EDIT_COPY", 0xE122}, {"ID_EDIT_CUT", 0xE123}, {"ID_EDIT_PASTE", 0xE125},
        {"ID_EDIT_SELECT_ALL", 0xE12A}, {"ID_EDIT_UNDO", 0xE12B}, {"ID_APP_ABOUT", 0xE140},
        {"ID_APP_EXIT", 0xE141}, {"ID_HELP", 0xE146}, {"AFX_IDW_TOOLBAR", 0xE800},
        // Languages (primary) and sublanguages.
        {"LANG_NEUTRAL", 0x00}, {"LANG_CHINESE", 0x04}, {"LANG_CZECH", 0x05}, {"LANG_DANISH", 0x06},
        {"LANG_GERMAN", 0x07}, {"LANG_ENGLISH", 0x09}, {"LANG_SPANISH", 0x0A}, {"LANG_FINNISH", 0x0B},
        {"LANG_FRENCH", 0x0C}, {"LANG_HUNGARIAN", 0x0E}, {"LANG_ITALIAN", 0x10}, {"LANG_JAPANESE", 0x11},
        {"LANG_KOREAN", 0x12}, {"LANG_DUTCH", 0x13}, {"LANG_NORWEGIAN", 0x14}, {"LANG_POLISH", 0x15},
        {"LANG_PORTUGUESE", 0x16}, {"LANG_RUSSIAN", 0x19}, {"LANG_SWEDISH", 0x1D}, {"LANG_TURKISH", 0x1F},
        {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_SYS_DEFAULT", 0x02},
        {"SUBLANG_ENGLISH_US", 0x01}, {"SUBLANG_ENGLISH_UK", 0x02}, {"SUBLANG_GERMAN", 0x01},
        {"SUBLANG_GERMAN_SWISS", 0x02}, {"SUBLANG_GERMAN_AUSTRIAN", 0x03}, {"SUBLANG_FRENCH", 0x01},
        {"SUBLANG_ITALIAN", 0x01}, {"SUBLANG_SPANISH", 0x01}, {"SUBLANG_SPANISH_MODERN", 0x03},
        {"SUBLANG_DUTCH", 0x01}, {"SUBLANG_PORTUGUESE", 0x02}, {"SUBLANG_PORTUGUESE_BRAZILIAN", 0x01},
        {"SUBLANG_CHINESE_TRADITIONAL", 0x01}, {"SUBLANG_CHINESE_SIMPLIFIED", 0x02},
        {"SUBLANG_JAPANESE_JAPAN", 0x01}, {"SUBLANG_KOREAN", 0x01},
        // Set by the Windows resource compiler for the headers it reads.
        {"VS_VERSION_INFO", 1}, {"RC_INVOKED", 1}, {"_WIN32", 1},
    };
    return table;
}

// Window class names that commctrl.h gives as macros.
const std::map<std::string, std::string>& builtinClassNames() {
    static const std::map<std::string, std::string> table = {
        {"WC_BUTTON", "Button"}, {"WC_EDIT", "Edit"}, {"WC_STATIC", "Static"}, {"WC_COMBOBOX", "ComboBox"},
        {"WC_LISTBOX", "ListBox"}, {"WC_SCROLLBAR", "ScrollBar"}, {"WC_LISTVIEW", "SysListView32"},
        {"WC_TREEVIEW", "SysTreeView32"}, {"WC_TABCONTROL", "SysTabControl32"}, {"WC_HEADER", "SysHeader32"},
        {"UPDOWN_CLASS", "msctls_updown32"}, {"PROGRESS_CLASS", "msctls_progress32"},
        {"TRACKBAR_CLASS", "msctls_trackbar32"}, {"TOOLBARCLASSNAME", "ToolbarWindow32"},
        {"STATUSCLASSNAME", "msctls_statusbar32"},
    };
    return table;
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok { End, Ident, Number, String, Punct };

// One unit of a string literal: a code point of the script, or a byte given by an escape.
struct StrUnit {
    uint32_t value;
    bool escapedByte;
};

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, punctuation, or the raw text of a string between its quotes
    int64_t number = 0;
    bool isLong = false;  // a number with an L suffix
    bool wide = false;    // an L"..." string
    std::vector<StrUnit> units;
    Location loc;

    bool is(const char* punct) const { return kind == Tok::Punct && text == punct; }
    bool isWord(const char* word) const { return kind == Tok::Ident && equalsNoCase(text, word); }
    bool isBegin() const { return is("{") || isWord("BEGIN"); }
    bool isEnd() const { return is("}") || isWord("END"); }

    std::u16string utf16() const {
        std::u16string out;
        for (const StrUnit& u : units) appendUtf16(out, u.value);
        return out;
    }
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out;
        if (wide) {
            for (char16_t c : utf16()) {
                out.push_back(static_cast<unsigned char>(c & 0xFF));
                out.push_back(static_cast<unsigned char>(c >> 8));
            }
            return out;
        }
        for (const StrUnit& u : units) {
            if (u.escapedByte) {
                out.push_back(static_cast<unsigned char>(u.value));
            } else {
                std::string s;
                appendUtf8(s, u.value);
                out.insert(out.end(), s.begin(), s.end());
            }
        }
        return out;
    }
};

std::string describe(const Token& t) {
    switch (t.kind) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "'" + t.text + "'";
    case Tok::Number: return "number " + std::to_string(t.number);
    case Tok::String: return "string \"" + t.text + "\"";
    case Tok::Punct: return "'" + t.text + "'";
    }
    return "?";
}

class TokenStream {
public:
    virtual ~TokenStream() = default;
    virtual const Token& peek() = 0;
    virtual Token next() = 0;
};

class VectorStream : public TokenStream {
public:
    explicit VectorStream(std::vector<Token> tokens, Location endLoc) : m_tokens(std::move(tokens)) {
        m_end.loc = std::move(endLoc);
    }
    const Token& peek() override { return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_end; }
    Token next() override { return m_pos < m_tokens.size() ? m_tokens[m_pos++] : m_end; }

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    Token m_end;
};

// ---------------------------------------------------------------------------------------------
// Preprocessor state shared by the script and the headers it includes.

struct Define {
    std::string body;
    Location loc;
    bool functionLike = false;
};

struct Context {
    std::map<std::string, Define> defines;
    std::vector<fs::path> dependencies;
    std::set<std::string> expanding;  // guards against a define that refers to itself
    int includeDepth = 0;
    int nesting = 0;  // of expressions (with the defines they expand) and of popup menus

    bool isDefined(const std::string& name) const {
        return defines.count(name) || builtinConstants().count(name) || builtinClassNames().count(name);
    }
};

std::vector<Token> tokenizeFragment(Context& ctx, const std::string& text, const Location& loc);

// Deep nesting is refused before it can run the compiler out of stack.
class NestingGuard {
public:
    NestingGuard(Context& ctx, const Location& loc, const char* what) : m_ctx(ctx) {
        constexpr int kMaxNesting = 256;
        if (m_ctx.nesting >= kMaxNesting) fail(loc, std::string(what) + " nested too deeply");
        ++m_ctx.nesting;
    }
    ~NestingGuard() { --m_ctx.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    Context& m_ctx;
};

// ---------------------------------------------------------------------------------------------
// Expressions: C operators over 64-bit integers. In #if lines unknown names are 0 and
// `defined` is known; in resource statements an unknown name is an error.

class Expression {
public:
    Expression(Context& ctx, TokenStream& in, bool preprocessor) : m_ctx(ctx), m_in(in), m_pp(preprocessor) {}

    int64_t parse() { return parseBinary(0); }
    // A term without '|': the operands of a style list.
    int64_t parseTerm() { return parseBinary(precedenceOf("^")); }
    int64_t parseUnaryOnly() { return parseUnary(); }
    bool sawLong() const { return m_sawLong; }

private:
    static int precedenceOf(const std::string& op) {
        static const std::map<std::string, int> table = {
            {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10},
        };
        auto it = table.find(op);
        return it == table.end() ? -1 : it->second;
    }

    int64_t parseBinary(int minPrecedence) {
        int64_t left = parseUnary();
        for (;;) {
            const Token& op = m_in.peek();
            if (op.kind != Tok::Punct) return left;
            int prec = precedenceOf(op.text);
            if (prec < 0 || prec < minPrecedence) return left;
            Token opTok = m_in.next();
            int64_t right = parseBinary(prec + 1);
            left = apply(opTok, left, right);
        }
    }

    static int64_t apply(const Token& op, int64_t a, int64_t b) {
        const std::string& o = op.text;
        if (o == "||") return (a || b) ? 1 : 0;
        if (o == "&&") return (a && b) ? 1 : 0;
        if (o == "|") return a | b;
        if (o == "^") return a ^ b;
        if (o == "&") return a & b;
        if (o == "==") return a == b;
        if (o == "!=") return a != b;
        if (o == "<") return a < b;
        if (o == ">") return a > b;
        if (o == "<=") return a <= b;
        if (o == ">=") return a >= b;
        if (o == "<<") return (b < 0 || b > 63) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << b);
        if (o == ">>") return (b < 0 || b > 63) ? 0 : a >> b;
        if (o == "+") return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
        if (o == "-") return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
        if (o == "*") return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
        if (b == 0) fail(op.loc, "division by zero");
        // The one quotient that overflows: the smallest value divided by -1 wraps like the other operators.
        if (b == -1) return o == "/" ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : 0;
        if (o == "/") return a / b;
        return a % b;
    }

    int64_t parseUnary() {
        const Token& t = m_in.peek();
        NestingGuard guard(m_ctx, t.loc, "expression");
        if (t.is("-")) {
            m_in.next();
            return static_cast<int64_t>(0 - static_cast<uint64_t>(parseUnary()));
        }
        if (t.is("+")) {
            m_in.next();
            return parseUnary();
        }
        if (t.is("~")) {
            m_in.next();
            return ~parseUnary();
        }
        if (t.is("!")) {
            m_in.next();
            return parseUnary() == 0;
        }
        return parsePrimary();
    }

    int64_t parsePrimary() {
        Token t = m_in.next();
        if (t.kind == Tok::Number) {
            m_sawLong = m_sawLong || t.isLong;
            return t.number;
        }
        if (t.is("(")) {
            int64_t v = parse();
            Token close = m_in.next();
            if (!close.is(")")) fail(close.loc, "expected ')' but found " + describe(close));
            return v;
        }
        if (t.kind == Tok::Ident) {
            if (m_pp && t.text == "defined") return parseDefined();
            return lookup(t);
        }
        fail(t.loc, "expected a number but found " + describe(t));
    }

    int64_t parseDefined() {
        Token t = m_in.next();
        bool paren = t.is("(");
        if (paren) t = m_in.next();
        if (t.kind != Tok::Ident) fail(t.loc, "expected a name after 'defined'");
        if (paren) {
            Token close = m_in.next();
            if (!close.is(")")) fail(close.loc, "expected ')' after 'defined(" + t.text + "'");
        }
        return m_ctx.isDefined(t.text) ? 1 : 0;
    }

    int64_t lookup(const Token& name) {
        auto def = m_ctx.defines.find(name.text);
        if (def != m_ctx.defines.end()) {
            if (def->second.functionLike) fail(name.loc, "'" + name.text + "' is a macro with arguments, which is not supported");
            if (m_ctx.expanding.count(name.text)) fail(name.loc, "'" + name.text + "' is defined in terms of itself");
            m_ctx.expanding.insert(name.text);
            std::vector<Token> body = tokenizeFragment(m_ctx, def->second.body, def->second.loc);
            if (body.empty()) {
                m_ctx.expanding.erase(name.text);
                if (m_pp) return 0;
                fail(name.loc, "'" + name.text + "' is defined without a value");
            }
            VectorStream stream(std::move(body), def->second.loc);
            Expression inner(m_ctx, stream, m_pp);
            int64_t v = inner.parse();
            if (stream.peek().kind != Tok::End)
                fail(name.loc, "'" + name.text + "' (" + def->second.loc.file + ":" + std::to_string(def->second.loc.line) +
                                   ") is not a number expression");
            m_ctx.expanding.erase(name.text);
            m_sawLong = m_sawLong || inner.sawLong();
            return v;
        }
        auto builtin = builtinConstants().find(name.text);
        if (builtin != builtinConstants().end()) return builtin->second;
        if (m_pp) return 0;
        fail(name.loc, "unknown name '" + name.text + "'");
    }

    Context& m_ctx;
    TokenStream& m_in;
    bool m_pp;
    bool m_sawLong = false;
};

// ---------------------------------------------------------------------------------------------
// Lexer with the preprocessor's directives.

class Lexer : public TokenStream {
public:
    enum class Mode {
        Script,    // resource statements: every token counts
        Header,    // an included header: only directives count
        Fragment,  // the body of a define or an #if line: no directives
    };

    Lexer(Context& ctx, std::string text, std::string file, int line, Mode mode)
        : m_ctx(ctx), m_text(std::move(text)), m_mode(mode) {
        m_loc.file = std::move(file);
        m_loc.line = line;
    }

    const Token& peek() override {
        if (!m_peeked) {
            m_next = lex();
            m_peeked = true;
        }
        return m_next;
    }
    Token next() override {
        peek();
        m_peeked = false;
        return std::move(m_next);
    }

    // Reads a header to its end, for its directives.
    void drain() {
        while (lex().kind != Tok::End) {
        }
    }

private:
    struct Conditional {
        bool parentActive;
        bool taken;  // a branch of this #if has been taken
        bool active;
        bool sawElse;
        Location loc;
    };

    bool active() const { return m_conds.empty() || m_conds.back().active; }
    bool lenient() const { return m_mode == Mode::Header || !active(); }
    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    Token lex() {
        for (;;) {
            skipSpace();
            if (m_pos >= m_text.size()) {
                if (!m_conds.empty()) fail(m_conds.back().loc, "#if without #endif");
                Token end;
                end.loc = m_loc;
                return end;
            }
            if (m_lineStart && m_text[m_pos] == '#' && m_mode != Mode::Fragment) {
                directive();
                continue;
            }
            m_lineStart = false;
            std::optional<Token> t = token();
            if (t && active() && m_mode != Mode::Header) return *t;
        }
    }

    void skipSpace() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_loc.line;
                m_lineStart = true;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '\\' && (at(m_pos + 1) == '\n' || (at(m_pos + 1) == '\r' && at(m_pos + 2) == '\n'))) {
                m_pos += at(m_pos + 1) == '\n' ? 2 : 3;
                ++m_loc.line;
            } else if (c == '/' && at(m_pos + 1) == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '*') {
                Location start = m_loc;
                m_pos += 2;
                while (m_pos < m_text.size() && !(m_text[m_pos] == '*' && at(m_pos + 1) == '/')) {
                    if (m_text[m_pos] == '\n') ++m_loc.line;
                    ++m_pos;
                }
                if (m_pos >= m_text.size()) fail(start, "comment without end");
                m_pos += 2;
            } else {
                return;
            }
        }
    }

    static bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // One token at m_pos; nullopt where a lenient region holds something that is not one.
    std::optional<Token> token() {
        Token t;
        t.loc = m_loc;
        char c = m_text[m_pos];
        if ((c == 'L' || c == 'l') && at(m_pos + 1) == '"') {
            ++m_pos;
            t.wide = true;
            return string(t);
        }
        if (identStart(c)) {
            size_t start = m_pos;
            while (m_pos < m_text.size() && identChar(m_text[m_pos])) ++m_pos;
            t.kind = Tok::Ident;
            t.text = m_text.substr(start, m_pos - start);
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) return number(t);
        if (c == '"') return string(t);
        static const char* twoChar[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
        for (const char* op : twoChar) {
            if (c == op[0] && at(m_pos + 1) == op[1]) {
                m_pos += 2;
                t.kind = Tok::Punct;
                t.text = op;
                return t;
            }
        }
        if (std::string(",|+-(){}~!&^*/%<>").find(c) != std::string::npos) {
            ++m_pos;
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
            return t;
        }
        ++m_pos;
        if (lenient()) return std::nullopt;
        if (static_cast<unsigned char>(c) >= 0x80) fail(t.loc, "unexpected non-ASCII character outside a string");
        fail(t.loc, std::string("unexpected character '") + c + "'");
    }

    std::optional<Token> number(Token& t) {
        size_t start = m_pos;
        uint64_t value = 0;
        bool overflow = false;
        if (m_text[m_pos] == '0' && (at(m_pos + 1) == 'x' || at(m_pos + 1) == 'X')) {
            m_pos += 2;
            size_t digits = m_pos;
            while (std::isxdigit(static_cast<unsigned char>(at(m_pos)))) {
                char d = m_text[m_pos++];
                int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
                overflow = overflow || value > (UINT64_MAX >> 4);
                value = (value << 4) | static_cast<uint64_t>(v);
            }
            if (m_pos == digits) {
                if (lenient()) return std::nullopt;
                fail(t.loc, "malformed number '" + m_text.substr(start, m_pos - start) + "'");
            }
        } else {
            while (std::isdigit(static_cast<unsigned char>(at(m_pos)))) {
                overflow = overflow || value > (UINT64_MAX - 9) / 10;
                value = value * 10 + static_cast<uint64_t>(m_text[m_pos++] - '0');
            }
        }
        while (at(m_pos) == 'L' || at(m_pos) == 'l' || at(m_pos) == 'U' || at(m_pos) == 'u') {
            if (at(m_pos) == 'L' || at(m_pos) == 'l') t.isLong = true;
            ++m_pos;
        }
        if (identChar(at(m_pos)) || overflow || value > 0xFFFFFFFFull) {
            while (identChar(at(m_pos))) ++m_pos;
            if (lenient()) return std::nullopt;
            fail(t.loc, "malformed number '" + m_text.substr(start, m_pos - start) + "'");
        }
        t.kind = Tok::Number;
        t.number = static_cast<int64_t>(value);
        return t;
    }

    // A string literal: "" stands for a quote; escapes \n \r \t \a \\ \" \' \xHH (\xHHHH in L"...")
    // and octal \ooo; the text is UTF-8.
    std::optional<Token> string(Token& t) {
        t.kind = Tok::String;
        ++m_pos;  // opening quote
        size_t rawStart = m_pos;
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
                if (lenient()) return std::nullopt;
                fail(t.loc, "string without closing quote");
            }
            char c = m_text[m_pos];
            if (c == '"') {
                if (at(m_pos + 1) == '"') {
                    t.units.push_back({'"', false});
                    m_pos += 2;
                    continue;
                }
                t.text = m_text.substr(rawStart, m_pos - rawStart);
                ++m_pos;
                return t;
            }
            if (c == '\\') {
                if (!escape(t)) return std::nullopt;
                continue;
            }
            size_t i = m_pos;
            std::optional<uint32_t> cp = decodeUtf8(m_text, i);
            if (!cp) {
                if (lenient()) {
                    ++m_pos;
                    continue;
                }
                fail(m_loc, "string is not valid UTF-8");
            }
            t.units.push_back({*cp, false});
            m_pos = i;
        }
    }

    bool escape(Token& t) {
        char e = at(m_pos + 1);
        if (e == '\n' || e == '\r' || e == '\0') {
            if (lenient()) {
                ++m_pos;
                return false;
            }
            fail(m_loc, "string without closing quote");
        }
        m_pos += 2;
        switch (e) {
        case 'n': t.units.push_back({'\n', false}); return true;
        case 'r': t.units.push_back({'\r', false}); return true;
        case 't': t.units.push_back({'\t', false}); return true;
        case 'a': t.units.push_back({0x08, false}); return true;  // right-aligns a menu's accelerator text
        case '\\': t.units.push_back({'\\', false}); return true;
        case '"': t.units.push_back({'"', false}); return true;
        case '\'': t.units.push_back({'\'', false}); return true;
        case 'x':
        case 'X': {
            size_t maxDigits = t.wide ? 4 : 2;
            uint32_t v = 0;
            size_t n = 0;
            while (n < maxDigits && std::isxdigit(static_cast<unsigned char>(at(m_pos)))) {
                char d = m_text[m_pos++];
                v = (v << 4) | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
                ++n;
            }
            if (n == 0) {
                if (lenient()) return false;
                fail(m_loc, "\\x without hex digits");
            }
            // A narrow \xHH is a byte of the Windows Latin-1 page, i.e. U+00HH as text.
            t.units.push_back({v, !t.wide});
            return true;
        }
        default:
            if (e >= '0' && e <= '7') {
                uint32_t v = static_cast<uint32_t>(e - '0');
                for (int n = 1; n < 3 && at(m_pos) >= '0' && at(m_pos) <= '7'; ++n) v = v * 8 + static_cast<uint32_t>(m_text[m_pos++] - '0');
                t.units.push_back({v, !t.wide});
                return true;
            }
            // Unknown escapes keep their backslash, as the Windows compiler does.
            t.units.push_back({'\\', false});
            m_pos -= 1;
            return true;
        }
    }

    // Reads a directive line ('#' to the end of the line, with continuations, without comments).
    std::string directiveLine() {
        std::string line;
        ++m_pos;  // '#'
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
            char c = m_text[m_pos];
            if (c == '\\' && (at(m_pos + 1) == '\n' || (at(m_pos + 1) == '\r' && at(m_pos + 2) == '\n'))) {
                m_pos += at(m_pos + 1) == '\n' ? 2 : 3;
                ++m_loc.line;
                line.push_back(' ');
            } else if (c == '/' && at(m_pos + 1) == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '*') {
                m_pos += 2;
                while (m_pos < m_text.size() && !(m_text[m_pos] == '*' && at(m_pos + 1) == '/')) {
                    if (m_text[m_pos] == '\n') ++m_loc.line;
                    ++m_pos;
                }
                m_pos = std::min(m_pos + 2, m_text.size());
                line.push_back(' ');
            } else if (c == '"' || c == '\'') {
                line.push_back(c);
                ++m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != c) {
                    if (m_text[m_pos] == '\\' && at(m_pos + 1) != '\n') line.push_back(m_text[m_pos++]);
                    line.push_back(m_text[m_pos++]);
                }
                if (at(m_pos) == c) line.push_back(m_text[m_pos++]);
            } else {
                line.push_back(c == '\r' || c == '\t' ? ' ' : c);
                ++m_pos;
            }
        }
        return line;
    }

    static std::string trim(const std::string& s) {
        size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return {};
        size_t b = s.find_last_not_of(' ');
        return s.substr(a, b - a + 1);
    }

    void directive() {
        Location loc = m_loc;
        std::string line = trim(directiveLine());
        size_t nameEnd = 0;
        while (nameEnd < line.size() && identChar(line[nameEnd])) ++nameEnd;
        std::string name = line.substr(0, nameEnd);
        std::string rest = trim(line.substr(nameEnd));

        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool parent = active();
            bool value = false;
            if (parent) value = name == "if" ? evaluate(rest, loc) : (macroName(rest, loc, name) == (name == "ifdef"));
            m_conds.push_back({parent, value, parent && value, false, loc});
            return;
        }
        if (name == "elif" || name == "else" || name == "endif") {
            if (m_conds.empty()) fail(loc, "#" + name + " without #if");
            Conditional& c = m_conds.back();
            if (name == "endif") {
                m_conds.pop_back();
                return;
            }
            if (c.sawElse) fail(loc, "#" + name + " after #else");
            if (name == "else") {
                c.sawElse = true;
                c.active = c.parentActive && !c.taken;
                c.taken = true;
                return;
            }
            bool value = c.parentActive && !c.taken && evaluate(rest, loc);
            c.active = value;
            c.taken = c.taken || value;
            return;
        }
        if (!active()) return;
        if (name.empty() && rest.empty()) return;  // a lone '#'
        if (name == "define") {
            defineMacro(rest, loc);
        } else if (name == "undef") {
            macroName(rest, loc, name);
            m_ctx.defines.erase(rest);
        } else if (name == "include") {
            include(rest, loc);
        } else if (name == "pragma" || name == "line") {
            // Code pages and the like: the script is UTF-8 whatever it says.
        } else if (name == "error") {
            fail(loc, "#error " + rest);
        } else {
            fail(loc, "unknown preprocessor directive '#" + name + "'");
        }
    }

    // For #ifdef/#ifndef/#undef: whether the one name given is defined.
    bool macroName(std::string& rest, const Location& loc, const std::string& directive) {
        size_t n = 0;
        while (n < rest.size() && identChar(rest[n])) ++n;
        if (n == 0 || !identStart(rest[0])) fail(loc, "#" + directive + " needs a name");
        rest = rest.substr(0, n);
        return m_ctx.isDefined(rest);
    }

    bool evaluate(const std::string& text, const Location& loc) {
        std::vector<Token> tokens = tokenizeFragment(m_ctx, text, loc);
        if (tokens.empty()) fail(loc, "#if without an expression");
        VectorStream stream(std::move(tokens), loc);
        Expression e(m_ctx, stream, true);
        int64_t v = e.parse();
        if (stream.peek().kind != Tok::End) fail(loc, "unexpected " + describe(stream.peek()) + " in #if");
        return v != 0;
    }

    void defineMacro(const std::string& rest, const Location& loc) {
        size_t n = 0;
        while (n < rest.size() && identChar(rest[n])) ++n;
        if (n == 0 || !identStart(rest[0])) fail(loc, "#define needs a name");
        Define d;
        d.loc = loc;
        d.functionLike = n < rest.size() && rest[n] == '(';
        d.body = trim(rest.substr(n));
        m_ctx.defines[rest.substr(0, n)] = d;
    }

    void include(const std::string& rest, const Location& loc) {
        if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
            fail(loc, "#include needs a \"file\" or <file>");
        std::string name = rest.substr(1, rest.size() - 2);
        bool system = rest.front() == '<';
        fs::path path = scriptPath(fs::path(m_loc.file).parent_path(), name);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            // The Windows headers: their constants are built in.
            static const std::set<std::string> known = {"WINDOWS.H", "WINRES.H", "WINRESRC.H", "AFXRES.H", "COMMCTRL.H",
                                                        "WINUSER.H", "WINVER.H", "RICHEDIT.H", "DLGS.H", "AFXRES.RC"};
            std::string base = upperAscii(fs::path(name).filename().string());
            if (system || known.count(base)) return;
            fail(loc, "cannot open include file '" + name + "'");
        }
        std::string ext = upperAscii(path.extension().string());
        if (ext == ".RC" || ext == ".RC2") fail(loc, "including another resource script is not supported ('" + name + "')");
        if (m_ctx.includeDepth > 32) fail(loc, "#include nested too deeply");
        std::optional<std::string> text = readTextFile(path);
        if (!text) fail(loc, "cannot open include file '" + name + "'");
        m_ctx.dependencies.push_back(path);
        ++m_ctx.includeDepth;
        Lexer header(m_ctx, std::move(*text), path.string(), 1, Mode::Header);
        header.drain();
        --m_ctx.includeDepth;
    }

    Context& m_ctx;
    std::string m_text;
    Mode m_mode;
    Location m_loc;
    size_t m_pos = 0;
    bool m_lineStart = true;
    std::vector<Conditional> m_conds;
    bool m_peeked = false;
    Token m_next;
};

std::vector<Token> tokenizeFragment(Context& ctx, const std::string& text, const Location& loc) {
    Lexer lexer(ctx, text, loc.file, loc.line, Lexer::Mode::Fragment);
    std::vector<Token> tokens;
    while (lexer.peek().kind != Tok::End) tokens.push_back(lexer.next());
    return tokens;
}

// ---------------------------------------------------------------------------------------------
// Resources

struct Control {
    int id = 0;
    std::u16string className;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    std::u16string text;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    std::u16string caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<Control> controls;
};

struct MenuItem {
    int id = 0;
    std::optional<std::u16string> text;  // none for a separator
    uint32_t flags = 0;
    std::vector<MenuItem> children;
};

struct Toolbar {
    int width = 0, height = 0;
    std::vector<int> ids;
};

constexpr uint32_t MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20,
                   MF_MENUBREAK = 0x40, MF_SEPARATOR = 0x800, MF_HELP = 0x4000;
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_TABSTOP = 0x00010000, WS_GROUP = 0x00020000,
                   WS_BORDER = 0x00800000, WS_POPUP = 0x80000000, WS_SYSMENU = 0x00080000, WS_CAPTION = 0x00C00000,
                   DS_SETFONT = 0x40;

struct Resource {
    enum class Kind { String, Dialog, Menu, Toolbar, Bytes } kind = Kind::Bytes;
    int typeId = 0;
    std::string typeName;  // when typeId == 0
    int id = 0;
    uint16_t language = 0;
    std::u16string text;
    Dialog dialog;
    std::vector<MenuItem> menu;
    Toolbar toolbar;
    std::vector<unsigned char> bytes;
    Location loc;
};

// ---------------------------------------------------------------------------------------------
// Parser

class Parser {
public:
    Parser(Context& ctx, Lexer& lexer, fs::path scriptDir) : m_ctx(ctx), m_in(lexer), m_dir(std::move(scriptDir)) {}

    std::vector<Resource> parse() {
        while (m_in.peek().kind != Tok::End) statement();
        return std::move(m_resources);
    }

private:
    // --- helpers

    Token expect(Tok kind, const char* what) {
        Token t = m_in.next();
        if (t.kind != kind) fail(t.loc, std::string("expected ") + what + " but found " + describe(t));
        return t;
    }
    void expectComma() {
        Token t = m_in.next();
        if (!t.is(",")) fail(t.loc, "expected ',' but found " + describe(t));
    }
    bool acceptComma() {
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
    int intExpr() { return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(expr()))); }

    // A style list: terms joined by '|', where "NOT x" clears x from what the defaults and the
    // terms before it have set.
    uint32_t styleExpr(uint32_t initial) {
        uint32_t value = initial;
        for (;;) {
            if (m_in.peek().isWord("NOT")) {
                m_in.next();
                Expression e(m_ctx, m_in, false);
                value &= ~static_cast<uint32_t>(e.parseUnaryOnly());
            } else {
                Expression e(m_ctx, m_in, false);
                value |= static_cast<uint32_t>(e.parseTerm());
            }
            if (!m_in.peek().is("|")) return value;
            m_in.next();
        }
    }

    std::u16string stringArg(const char* what) {
        Token t = expect(Tok::String, what);
        std::u16string s = t.utf16();
        while (m_in.peek().kind == Tok::String) s += m_in.next().utf16();  // adjacent literals join
        return s;
    }

    // Control text: a string, or a resource number (an icon's), kept as "#n".
    std::u16string textArg() {
        if (m_in.peek().kind == Tok::String) return stringArg("text");
        return asciiToUtf16("#" + std::to_string(intExpr()));
    }

    void skipMemoryOptions() {
        static const std::set<std::string> options = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                                      "PURE", "IMPURE", "SHARED", "NONSHARED"};
        while (m_in.peek().kind == Tok::Ident && options.count(upperAscii(m_in.peek().text))) m_in.next();
    }

    uint16_t languageArgs() {
        Token at = m_in.peek();
        int64_t primary = expr();
        expectComma();
        int64_t sub = expr();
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
            expr();
            return true;
        }
        return false;
    }

    void add(Resource r) {
        for (const Resource& other : m_resources) {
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
            m_language = languageArgs();
            return;
        }
        if (t.isWord("STRINGTABLE")) {
            m_in.next();
            stringTable();
            return;
        }
        if (t.kind == Tok::Ident && !m_ctx.isDefined(t.text)) fail(t.loc, "unknown keyword or name '" + t.text + "'");
        if (t.kind != Tok::Ident && t.kind != Tok::Number && !t.is("(") && !t.is("-"))
            fail(t.loc, "expected a resource statement but found " + describe(t));

        Resource r;
        r.loc = t.loc;
        r.language = m_language;
        int64_t id = expr();
        if (id < 0 || id > 0xFFFF) fail(r.loc, "resource id " + std::to_string(id) + " out of range (0 to 65535)");
        r.id = static_cast<int>(id);

        Token type = m_in.next();
        if (type.kind == Tok::Number) {
            r.typeId = static_cast<int>(type.number);
            if (type.number <= 0 || type.number > 0xFFFF) fail(type.loc, "resource type out of range");
            dataResource(r, type);
            return;
        }
        if (type.kind == Tok::String) {
            r.typeName = upperAscii(type.text);
            dataResource(r, type);
            return;
        }
        if (type.kind != Tok::Ident) fail(type.loc, "expected a resource type but found " + describe(type));
        std::string kw = upperAscii(type.text);
        if (kw == "DIALOG" || kw == "DIALOGEX") return dialog(r, kw == "DIALOGEX");
        if (kw == "MENU" || kw == "MENUEX") return menu(r, kw == "MENUEX");
        if (kw == "TOOLBAR") return toolbar(r);
        if (kw == "VERSIONINFO") return skipBlock(type);
        if (kw == "ACCELERATORS" || kw == "STRINGTABLE" || kw == "MESSAGETABLE" || kw == "DESIGNINFO")
            fail(type.loc, kw + " resources are not supported here");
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
            if (t.isEnd()) {
                m_in.next();
                return;
            }
            if (t.kind == Tok::End) fail(t.loc, "missing END of data block");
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
            for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
    }

    void skipBlock(const Token& start) {
        int depth = 0;
        for (;;) {
            Token t = m_in.next();
            if (t.kind == Tok::End) fail(start.loc, "missing END of " + start.text + " block");
            if (t.isBegin()) ++depth;
            if (t.isEnd() && --depth == 0) return;
        }
    }

    void stringTable() {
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
        if (extended && acceptComma()) expr();  // help id

        bool haveStyle = false, haveCaption = false, haveFont = false;
        uint32_t style = 0;
        for (;;) {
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
                expr();
                expectComma();
                stringArg("the font name");
                for (int i = 0; i < 3 && acceptComma(); ++i) expr();  // weight, italic, character set
                haveFont = true;
            } else if (kw.isWord("MENU") || kw.isWord("CLASS")) {
                Token name = m_in.next();
                if (name.kind != Tok::String && name.kind != Tok::Ident && name.kind != Tok::Number)
                    fail(name.loc, "expected a name after " + kw.text);
            } else {
                fail(kw.loc, "unknown keyword " + describe(kw) + " in the dialog's header");
            }
        }
        // Without STYLE a dialog is a bordered popup with a system menu; CAPTION and FONT add their bits.
        d.style = haveStyle ? style : (WS_POPUP | WS_BORDER | WS_SYSMENU);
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
            d.controls.push_back(control(extended));
        }
        add(std::move(r));
    }

    struct ControlKind {
        const char* keyword;
        const char* className;
        uint32_t style;  // besides WS_CHILD | WS_VISIBLE
        bool hasText;
    };

    static const ControlKind* controlKind(const std::string& word) {
        static const ControlKind kinds[] = {
            {"LTEXT", "Static", 0x0 /*SS_LEFT*/ | WS_GROUP, true},
            {"RTEXT", "Static", 0x2 /*SS_RIGHT*/ | WS_GROUP, true},
            {"CTEXT", "Static", 0x1 /*SS_CENTER*/ | WS_GROUP, true},
            {"PUSHBUTTON", "Button", 0x0 /*BS_PUSHBUTTON*/ | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", "Button", 0x1 /*BS_DEFPUSHBUTTON*/ | WS_TABSTOP, true},
            {"PUSHBOX", "Button", 0xA /*BS_PUSHBOX*/ | WS_TABSTOP, true},
            {"GROUPBOX", "Button", 0x7 /*BS_GROUPBOX*/, true},
            {"CHECKBOX", "Button", 0x2 /*BS_CHECKBOX*/ | WS_TABSTOP, true},
            {"AUTOCHECKBOX", "Button", 0x3 /*BS_AUTOCHECKBOX*/ | WS_TABSTOP, true},
            {"RADIOBUTTON", "Button", 0x4 /*BS_RADIOBUTTON*/, true},
            {"AUTORADIOBUTTON", "Button", 0x9 /*BS_AUTORADIOBUTTON*/, true},
            {"STATE3", "Button", 0x5 /*BS_3STATE*/ | WS_TABSTOP, true},
            {"AUTO3STATE", "Button", 0x6 /*BS_AUTO3STATE*/ | WS_TABSTOP, true},
            {"EDITTEXT", "Edit", 0x0 /*ES_LEFT*/ | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", "ComboBox", WS_TABSTOP, false},
            {"LISTBOX", "ListBox", 0x1 /*LBS_NOTIFY*/ | WS_BORDER, false},
            {"SCROLLBAR", "ScrollBar", 0x0 /*SBS_HORZ*/, false},
        };
        for (const ControlKind& k : kinds)
            if (word == k.keyword) return &k;
        return nullptr;
    }

    static std::string className(const Token& t) {
        static const std::map<std::string, std::string> names = {{"BUTTON", "Button"}, {"EDIT", "Edit"},
                                                                 {"STATIC", "Static"}, {"LISTBOX", "ListBox"},
                                                                 {"COMBOBOX", "ComboBox"}, {"SCROLLBAR", "ScrollBar"}};
        auto it = names.find(upperAscii(t.text));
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
        if (acceptComma()) {
            c.exStyle = styleExpr(0);
            if (extended && acceptComma()) expr();
        }
        if (m_in.peek().isBegin()) {
            std::vector<unsigned char> ignored;
            m_in.next();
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
            c.style = base | 0x3 /*SS_ICON*/;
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
            if (t.is(",") || t.isBegin() || t.isEnd() || t.isWord("MENUITEM") || t.isWord("POPUP")) continue;
            values[i] = expr();
        }
        item.id = static_cast<int>(values[0]);
        item.flags = static_cast<uint32_t>(values[1] | values[2]);
    }

    // --- toolbars

    void toolbar(Resource& r) {
        r.kind = Resource::Kind::Toolbar;
        r.typeId = 241;
        skipMemoryOptions();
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
    Lexer& m_in;
    fs::path m_dir;
    uint16_t m_language = 1033;
    std::vector<Resource> m_resources;
};

// ---------------------------------------------------------------------------------------------
// Output

// A u"..." literal that says exactly the given code units: hex escapes have four digits and a
// following hex digit starts a new literal, so no escape swallows it.
std::string literal(const std::u16string& s) {
    std::string out = "u\"";
    bool afterHex = false;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            char a = static_cast<char>(c);
            if (afterHex && std::isxdigit(static_cast<unsigned char>(a))) out += "\" u\"";
            afterHex = false;
            if (a == '"' || a == '\\') out.push_back('\\');
            if (a == '?') {
                out += "\\?";
                continue;
            }
            out.push_back(a);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(c));
            out += buf;
            afterHex = true;
        }
    }
    return out + "\"";
}

std::string hexByte(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", b);
    return buf;
}

class Writer {
public:
    std::string write(const std::vector<Resource>& resources, const std::string& script) {
        m_out << "// Generated by kelvo-rc from " << fs::path(script).filename().string() << "; do not edit.\n"
              << "#include \"win/restable.h\"\n\nnamespace {\n\n";
        std::vector<std::string> entries;
        for (const Resource& r : resources) {
            std::string data, size;
            switch (r.kind) {
            case Resource::Kind::String:
                data = literal(r.text);
                size = std::to_string(r.text.size());
                break;
            case Resource::Kind::Dialog:
                data = "&" + dialog(r.dialog);
                size = "sizeof(KelvoResDialog)";
                break;
            case Resource::Kind::Menu:
                data = "&" + menu(r.menu);
                size = "sizeof(KelvoResMenu)";
                break;
            case Resource::Kind::Toolbar:
                data = "&" + toolbar(r.toolbar);
                size = "sizeof(KelvoResToolbar)";
                break;
            case Resource::Kind::Bytes:
                data = bytes(r.bytes);
                size = std::to_string(r.bytes.size());
                break;
            }
            std::string type = r.typeId ? "nullptr" : literal(asciiToUtf16(r.typeName));
            entries.push_back("    {" + std::to_string(r.typeId) + ", " + type + ", " + std::to_string(r.id) + ", " +
                              std::to_string(r.language) + ", " + data + ", " + size + "},\n");
        }
        if (entries.empty()) {
            m_out << "const KelvoResTable table = {nullptr, 0};\n";
        } else {
            m_out << "const KelvoResEntry entries[] = {\n";
            for (const std::string& e : entries) m_out << e;
            m_out << "};\n\nconst KelvoResTable table = {entries, " << entries.size() << "};\n";
        }
        m_out << "\n}  // namespace\n\n"
              << "extern \"C\" __attribute__((visibility(\"default\"))) const KelvoResTable* KelvoResourceTable() {\n"
              << "    return &table;\n}\n";
        return m_out.str();
    }

private:
    std::string name(const char* prefix) { return prefix + std::to_string(m_counter++); }

    std::string bytes(const std::vector<unsigned char>& data) {
        std::string n = name("bytes");
        m_out << "alignas(16) const unsigned char " << n << "[] = {";
        if (data.empty()) m_out << "0";
        for (size_t i = 0; i < data.size(); ++i) {
            if (i % 16 == 0) m_out << "\n   ";
            m_out << " " << hexByte(data[i]) << ",";
        }
        m_out << "\n};\n\n";
        return n;
    }

    std::string dialog(const Dialog& d) {
        std::string controls = "nullptr";
        if (!d.controls.empty()) {
            controls = name("controls");
            m_out << "const KelvoResControl " << controls << "[] = {\n";
            for (const Control& c : d.controls) {
                m_out << "    {" << c.id << ", " << literal(c.className) << ", 0x" << std::hex << c.style << "u, 0x"
                      << c.exStyle << "u, " << std::dec << literal(c.text) << ", " << c.x << ", " << c.y << ", " << c.cx
                      << ", " << c.cy << "},\n";
            }
            m_out << "};\n";
        }
        std::string n = name("dialog");
        m_out << "const KelvoResDialog " << n << " = {" << literal(d.caption) << ", 0x" << std::hex << d.style << "u, 0x"
              << d.exStyle << "u, " << std::dec << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", " << controls
              << ", " << d.controls.size() << "};\n\n";
        return n;
    }

    std::string menuItems(const std::vector<MenuItem>& items) {
        std::vector<std::string> children;
        for (const MenuItem& item : items) children.push_back(item.children.empty() ? "nullptr" : menuItems(item.children));
        std::string n = name("menuItems");
        m_out << "const KelvoResMenuItem " << n << "[] = {\n";
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            m_out << "    {" << item.id << ", " << (item.text ? literal(*item.text) : "nullptr") << ", 0x" << std::hex
                  << item.flags << std::dec << "u, " << children[i] << ", " << item.children.size() << "},\n";
        }
        m_out << "};\n";
        return n;
    }

    std::string menu(const std::vector<MenuItem>& items) {
        std::string list = items.empty() ? "nullptr" : menuItems(items);
        std::string n = name("menu");
        m_out << "const KelvoResMenu " << n << " = {" << list << ", " << items.size() << "};\n\n";
        return n;
    }

    std::string toolbar(const Toolbar& t) {
        std::string ids = "nullptr";
        if (!t.ids.empty()) {
            ids = name("toolbarIds");
            m_out << "const int " << ids << "[] = {";
            for (size_t i = 0; i < t.ids.size(); ++i) m_out << (i ? ", " : "") << t.ids[i];
            m_out << "};\n";
        }
        std::string n = name("toolbar");
        m_out << "const KelvoResToolbar " << n << " = {" << t.width << ", " << t.height << ", " << ids << ", " << t.ids.size()
              << "};\n\n";
        return n;
    }

    std::ostringstream m_out;
    int m_counter = 0;
};

// Make's escaping for a path in a depfile.
std::string depfilePath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out.push_back('\\');
        if (c == '$') out.push_back('$');
        out.push_back(c);
    }
    return out;
}

// Writes next to the target and renames, so a failed run leaves no half-written file.
bool writeFile(const fs::path& path, const std::string& content) {
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << content;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kelvo-rc <script.rc> <out.cpp> <out.cpp.d>\n";
        return 1;
    }
    const std::string script = argv[1];
    const fs::path output = argv[2];
    const fs::path depfile = argv[3];
    try {
        std::optional<std::string> text = readTextFile(script);
        if (!text) {
            std::cerr << script << ": cannot open the resource script\n";
            return 1;
        }
        Context ctx;
        ctx.dependencies.push_back(fs::absolute(script).lexically_normal());
        Lexer lexer(ctx, std::move(*text), script, 1, Lexer::Mode::Script);
        Parser parser(ctx, lexer, fs::absolute(script).parent_path());
        std::vector<Resource> resources = parser.parse();
        std::string code = Writer().write(resources, script);

        std::string deps = depfilePath(output.string()) + ":";
        std::set<std::string> seen;
        for (const fs::path& p : ctx.dependencies) {
            std::string s = fs::absolute(p).lexically_normal().string();
            if (seen.insert(s).second) deps += " \\\n  " + depfilePath(s);
        }
        deps += "\n";
        if (!writeFile(output, code)) {
            std::cerr << output.string() << ": cannot write the output\n";
            return 1;
        }
        if (!writeFile(depfile, deps)) {
            std::cerr << depfile.string() << ": cannot write the depfile\n";
            return 1;
        }
    } catch (const CompileError& e) {
        std::cerr << e.where.file << ":" << e.where.line << ": " << e.what << "\n";
        return 1;
    }
    return 0;
}
