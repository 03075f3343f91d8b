// The painter's method: faces back to front, each filled, outlined, speckled
// and, when it looks at the viewer, labelled. Everything made for a face is
// released with that face.
#include "die/paint.h"

#include <stdint.h>
#include <wchar.h>

#include "die/model.h"
#include "oracle/outcome.h"

namespace {

const int SPECKLES_PER_FACE = 35;
const double LABEL_MIN_Z = 1.1;
const wchar_t STAR_TEXT[] = L"\u2726";

uint32_t NextSpeckle(uint32_t s) { return s * 1664525u + 1013904223u; }

double SpeckleWeight(uint32_t s) { return static_cast<double>(s % 1000u) / 1000.0; }

void FillAndOutline(GfxDC* dc, const GfxPoint corners[3], double z) {
    int32_t g = (static_cast<int32_t>(13.0 * z) + 18) & 0xFF;
    GfxObject brush = GfxCreateSolidBrush(GfxRgb(g, g, g));
    GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 2, GfxRgb(126, 125, 121));
    GfxObject oldBrush = GfxSelectObject(dc, brush);
    GfxObject oldPen = GfxSelectObject(dc, pen);
    GfxPolygon(dc, corners, 3);
    GfxSelectObject(dc, oldBrush);
    GfxSelectObject(dc, oldPen);
    GfxDeleteObject(brush);
    GfxDeleteObject(pen);
}

// The face's seed makes its strokes the same on every paint, so they move
// with the face instead of crawling over it.
void Speckle(GfxDC* dc, const GfxPoint corners[3], int32_t face) {
    GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 1, GfxRgb(84, 83, 82));
    GfxObject oldPen = GfxSelectObject(dc, pen);
    const GfxPoint& p0 = corners[0];
    const GfxPoint& p1 = corners[1];
    const GfxPoint& p2 = corners[2];
    uint32_t s = 173u * static_cast<uint32_t>(face) + 51u;
    for (int n = 0; n < SPECKLES_PER_FACE; ++n) {
        s = NextSpeckle(s);
        double k = SpeckleWeight(s);
        s = NextSpeckle(s);
        double l = SpeckleWeight(s);
        // Folds the far half of the unit square back into the triangle.
        if (k + l > 1.0) {
            k = 1.0 - k;
            l = 1.0 - l;
        }
        int32_t x = static_cast<int32_t>(
            (static_cast<double>(p1.x - p0.x) * k + static_cast<double>(p0.x)) +
            static_cast<double>(p2.x - p0.x) * l);
        int32_t y = static_cast<int32_t>(
            (static_cast<double>(p1.y - p0.y) * k + static_cast<double>(p0.y)) +
            static_cast<double>(p2.y - p0.y) * l);
        GfxMoveTo(dc, x, y);
        GfxLineTo(dc, x + 5, y - 3);
    }
    GfxSelectObject(dc, oldPen);
    GfxDeleteObject(pen);
}

// The anchor sums in double before truncating, unlike the corners, so the two
// can differ by a pixel left of or below the centre.
void Label(GfxDC* dc, const DieView& view, int32_t face, const DieFonts& fonts) {
    const Vec3& centre = view.centres[face];
    int32_t x = static_cast<int32_t>(static_cast<double>(view.centreX) + centre.x * view.scale);
    int32_t y = static_cast<int32_t>(static_cast<double>(view.centreY) - centre.y * view.scale);

    GfxDrawTextItem(dc, fonts.label, GfxRgb(250, 250, 245), kOutcomes[face].label,
                 GfxRect{x - 100, y - 26, x + 100, y + 30},
                 GFX_DT_CENTER | GFX_DT_VCENTER | GFX_DT_SINGLELINE);
    GfxDrawTextItem(dc, fonts.label, GfxRgb(255, 255, 255), STAR_TEXT,
                 GfxRect{x - 50, y - 55, x + 50, y - 27}, GFX_DT_CENTER);
    wchar_t number[8];
    swprintf(number, 8, L"%d", face + 1);
    GfxDrawTextItem(dc, fonts.number, GfxRgb(230, 230, 227), number,
                 GfxRect{x - 40, y + 27, x + 40, y + 48}, GFX_DT_CENTER);
}

}  // namespace

void PaintDie(GfxDC* dc, const DieView& view, const DieFonts& fonts) {
    for (int32_t position = 0; position < FACE_COUNT; ++position) {
        int32_t face = view.drawOrder[position];
        double z = view.centres[face].z;
        if (z <= 0.0) continue;

        GfxPoint corners[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3& v = view.rotated[dieModel.faces[face].v[k]];
            corners[k].x = view.centreX + static_cast<int32_t>(v.x * view.scale);
            corners[k].y = view.centreY - static_cast<int32_t>(v.y * view.scale);
        }

        // The outline is drawn unclipped so its wide line straddles the edges.
        FillAndOutline(dc, corners, z);

        // Clip region, pen, font and colours all come back with RestoreDC.
        int saved = GfxSaveDC(dc);
        GfxObject region = GfxCreatePolygonRgn(corners, 3, GFX_WINDING);
        GfxSelectClipRgn(dc, region);
        GfxDeleteObject(region);

        Speckle(dc, corners, face);
        if (z > LABEL_MIN_Z) Label(dc, view, face, fonts);

        GfxRestoreDC(dc, saved);
    }
}
