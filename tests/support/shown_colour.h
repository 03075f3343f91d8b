// Colours in test messages as the code writes them, RGB(r, g, b), not as a
// 0x00BBGGRR number in decimal.
#pragma once
#include <stdint.h>

#include <ostream>

struct Rgb {
    uint32_t value;  // 0x00BBGGRR, as GfxColor and COLORREF
};
inline bool operator==(Rgb a, Rgb b) { return a.value == b.value; }
inline bool operator!=(Rgb a, Rgb b) { return a.value != b.value; }
inline std::ostream& operator<<(std::ostream& o, Rgb c) {
    return o << "RGB(" << (c.value & 0xFF) << ", " << ((c.value >> 8) & 0xFF) << ", "
             << ((c.value >> 16) & 0xFF) << ")";
}
