#include "ui/layout.h"

ControlLayout ComputeControlLayout(int32_t w, int32_t h) {
    // The right column starts at the same edge as the painted text panel.
    const int32_t x = w / 2 + 20;
    ControlLayout layout;
    layout.question = ControlRect{x, 177, w - x - 35, 34};
    layout.roll = ControlRect{x, 226, w - x - 35, 46};
    layout.sound = ControlRect{w - 150, 24, 115, 30};
    layout.history = ControlRect{35, h - 160, w - 70, 105};
    return layout;
}
