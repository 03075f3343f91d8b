// Pose, spin and projection of the die for one paint.
#pragma once
#include <stdint.h>
#include "die/model.h"

struct DieView {
    Vec3 rotated[12];
    Vec3 centres[20];
    int32_t drawOrder[20];  // face indices, centre z ascending
    double scale;           // pixels per model unit
    int32_t centreX;
    int32_t centreY;
};

DieView ComputeDieView(int32_t face, int32_t rolling, int32_t tick, int32_t w, int32_t h);
