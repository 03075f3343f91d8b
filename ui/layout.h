// Where the four controls go for a client area of w x h: the one rule that
// every platform's shell follows.
#pragma once
#include <stdint.h>

struct ControlRect {
    int32_t x, y, w, h;
};

struct ControlLayout {
    ControlRect question;
    ControlRect roll;
    ControlRect sound;
    ControlRect history;
};

ControlLayout ComputeControlLayout(int32_t w, int32_t h);
