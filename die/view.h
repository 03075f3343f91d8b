// Pose, spin and projection of the die for one paint.
#pragma once
#include <stdint.h>
#include "die/model.h"

struct DieView {
    Vec3 rotated[12];
    Vec3 centres[FACE_COUNT];
    int32_t drawOrder[FACE_COUNT];  // face indices, centre z ascending
    double scale;           // pixels per model unit
    int32_t centreX;
    int32_t centreY;
};

// No corner of the die lies farther than this from its centre, in model units.
const double DIE_RADIUS = 1.9022;

// The window's die: its scale and centre follow the client area of w x h.
DieView ComputeDieView(int32_t face, int32_t rolling, int32_t tick, int32_t w, int32_t h);
// The window's scale for a client area of w x h: not clamped, so a client
// height of 340 or less gives zero or below.
double DieScaleFor(int32_t w, int32_t h);
// The window's die centre: the middle of the left half, a little above the
// middle of the height (integer halves, truncated).
inline int32_t DieCentreXFor(int32_t w) { return w / 4; }
inline int32_t DieCentreYFor(int32_t h) { return (h - 45) / 2; }
// The same pose at any scale and centre.
DieView ComputeDieViewAt(int32_t face, int32_t rolling, int32_t tick, double scale, int32_t centreX,
                         int32_t centreY);
