// The part's 256-entry colour table: colour index to RGB.
#pragma once

#include <windows.h>

namespace Cnc {

class KELVO_EXPORT IColorTableManager {
public:
    virtual ~IColorTableManager();
    virtual int GetColorCount() const = 0;
    // RGB of the colour index as a COLORREF: red in bits 0-7, green 8-15, blue 16-23.
    // An index outside 0-255 answers black.
    virtual COLORREF GetColor(int index) const = 0;
    // False for an index outside 0-255.
    virtual bool SetColor(int index, COLORREF rgb) = 0;
    // Index of the entry nearest to the colour (squared RGB distance; the lowest index of equals).
    virtual int FindClosestColor(int red, int green, int blue) const = 0;
};

// The current part's colour table.
KELVO_EXPORT IColorTableManager& GetColorTableManager();

}  // namespace Cnc

// The index of the table entry nearest to the colour; alpha is not looked at.
KELVO_EXPORT int FindClosestColor(int red, int green, int blue, int alpha);
