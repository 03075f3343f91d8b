// Pose, spin and projection of the die for one paint.
#pragma once
#include <stdint.h>
#include "die/model.h"
#include "oracle/roll.h"

struct DieView {
    Vec3 rotated[12];
    Vec3 centres[FACE_COUNT];
    int32_t drawOrder[FACE_COUNT];  // face indices, centre z ascending
    double scale;           // pixels per model unit
    int32_t centreX;
    int32_t centreY;
};

// What the die shows: a face, still or tumbling at a tick.
struct DiePose {
    int32_t face;
    int32_t rolling;
    int32_t tick;
};

// The pose of a state of the oracle.
inline DiePose PoseOf(const OracleState& s) { return DiePose{s.face, s.rolling, s.tick}; }

// No corner of the die lies farther than this from its centre, in model units.
const double DIE_RADIUS = 1.9022;

// The die of a pose, at a scale (pixels per model unit) and a centre; the
// layout says where (ui/layout.h).
DieView ComputeDieViewAt(int32_t face, int32_t rolling, int32_t tick, double scale, int32_t centreX,
                         int32_t centreY);
