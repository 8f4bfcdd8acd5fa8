// kelvo-rc: the resources a script declares, as the parser builds them and the writer writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rc_diagnostics.h"

namespace kelvorc {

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

}  // namespace kelvorc
