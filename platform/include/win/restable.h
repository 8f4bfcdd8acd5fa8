// The resource table a resource library exports: what a Windows .rc script compiles into, as data.
// tools/rc turns a resource script into one of these; FindResource and friends read it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// One control of a dialog template, in tab order.
struct KelvoResControl {
    int id;
    const char16_t* className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", "SysListView32", ...
    uint32_t style;
    uint32_t exStyle;
    const char16_t* text;
    int x, y, cx, cy;  // dialog units
};

struct KelvoResDialog {
    const char16_t* caption;
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;
    const KelvoResControl* controls;
    int controlCount;
};

// A menu item: a command (id != 0), a separator (id == 0 and text == nullptr), or a popup with children.
struct KelvoResMenuItem {
    int id;
    const char16_t* text;
    uint32_t flags;  // MF_GRAYED, MF_CHECKED, MF_POPUP, ...
    const struct KelvoResMenuItem* children;
    int childCount;
};

struct KelvoResMenu {
    const KelvoResMenuItem* items;
    int itemCount;
};

// A toolbar: button size and the command ids in order, 0 for a separator.
struct KelvoResToolbar {
    int width, height;
    const int* ids;
    int count;
};

// Types are numeric (RT_STRING == 6, ...) or named ("PNG", "XML"); typeId 0 means named.
struct KelvoResEntry {
    int typeId;
    const char16_t* typeName;
    int id;
    uint16_t language;
    const void* data;  // char16_t text for strings, KelvoResDialog/Menu/Toolbar, raw bytes otherwise
    size_t size;       // bytes; for strings the length in UTF-16 code units
};

struct KelvoResTable {
    const KelvoResEntry* entries;
    int count;
};

// Exported by every resource library (and by modules that carry their own resources).
typedef const KelvoResTable* (*KelvoResourceTableFn)();
#define KELVO_RESOURCE_TABLE_SYMBOL "KelvoResourceTable"
}
