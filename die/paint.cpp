// The painter's method: faces back to front, each filled, outlined, speckled
// and, when it looks at the viewer, labelled. Everything made for a face is
// released with that face.
#include "die/paint.h"

#include <math.h>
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

// Offsets are positive: rounded half up.
int32_t Scaled(int32_t v, double scale) { return static_cast<int32_t>(v * scale + 0.5); }

// Whether a point lies inside the triangle by at least `inset` pixels on
// every side, whichever way round its corners go.
bool Inside(const GfxPoint c[3], double x, double y, double inset) {
    const double area = static_cast<double>(c[1].x - c[0].x) * (c[2].y - c[0].y) -
                        static_cast<double>(c[1].y - c[0].y) * (c[2].x - c[0].x);
    if (area == 0.0) return false;
    for (int k = 0; k < 3; ++k) {
        const GfxPoint& a = c[k];
        const GfxPoint& b = c[(k + 1) % 3];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double cross = dx * (y - a.y) - dy * (x - a.x);
        if ((area > 0.0 ? cross : -cross) < inset * sqrt(dx * dx + dy * dy)) return false;
    }
    return true;
}

// The outline's inner half lies inside the face: a text keeps clear of it.
const double OUTLINE_INSET = 1.0;

// Whether a text's ink lies whole within its rectangle and its face.
bool Fits(GfxObject font, const wchar_t* text, const GfxRect& rect, unsigned flags,
          const GfxPoint corners[3], DieTextInk ink) {
    GfxRect box;
    ink(font, text, rect, flags, &box);
    if (box.right <= box.left || box.bottom <= box.top) return false;
    if (box.left < rect.left || box.right > rect.right || box.top < rect.top ||
        box.bottom > rect.bottom)
        return false;
    const double l = box.left, t = box.top, r = box.right, b = box.bottom;
    return Inside(corners, l, t, OUTLINE_INSET) && Inside(corners, r, t, OUTLINE_INSET) &&
           Inside(corners, l, b, OUTLINE_INSET) && Inside(corners, r, b, OUTLINE_INSET);
}

// The page's face texts, where the window's are: their anchor, and their
// rectangles scaled with the die.
struct WholeTexts {
    wchar_t number[8];
    GfxRect label, star, numberRect;
};

void PlaceWholeTexts(const DieView& view, int32_t face, const DieFonts& fonts, WholeTexts* out) {
    const Vec3& centre = view.centres[face];
    int32_t x = static_cast<int32_t>(static_cast<double>(view.centreX) + centre.x * view.scale);
    int32_t y = static_cast<int32_t>(static_cast<double>(view.centreY) - centre.y * view.scale);
    const double k = fonts.placeScale;
    out->label = GfxRect{x - Scaled(100, k), y - Scaled(26, k), x + Scaled(100, k), y + Scaled(30, k)};
    out->star = GfxRect{x - Scaled(50, k), y - Scaled(55, k), x + Scaled(50, k), y - Scaled(27, k)};
    out->numberRect = GfxRect{x - Scaled(40, k), y + Scaled(27, k), x + Scaled(40, k), y + Scaled(48, k)};
    swprintf(out->number, 8, L"%d", face + 1);
}

void Corners(const DieView& view, int32_t face, GfxPoint corners[3]) {
    for (int k = 0; k < 3; ++k) {
        const Vec3& v = view.rotated[dieModel.faces[face].v[k]];
        corners[k].x = view.centreX + static_cast<int32_t>(v.x * view.scale);
        corners[k].y = view.centreY - static_cast<int32_t>(v.y * view.scale);
    }
}

const unsigned LABEL_FLAGS = GFX_DT_CENTER | GFX_DT_VCENTER | GFX_DT_SINGLELINE;

void WholeText(GfxDC* dc, GfxObject font, GfxColor colour, const wchar_t* text, GfxRect rect,
               unsigned flags, const GfxPoint corners[3], DieTextInk ink) {
    if (Fits(font, text, rect, flags, corners, ink)) GfxDrawTextItem(dc, font, colour, text, rect, flags);
}

// The page's labels: the same three texts, their places scaled with the die,
// each left out unless it fits whole.
void WholeLabel(GfxDC* dc, const DieView& view, int32_t face, const DieFonts& fonts,
                const GfxPoint corners[3]) {
    WholeTexts t;
    PlaceWholeTexts(view, face, fonts, &t);
    WholeText(dc, fonts.label, GfxRgb(250, 250, 245), kOutcomes[face].label, t.label, LABEL_FLAGS,
              corners, fonts.wholeOnly);
    WholeText(dc, fonts.label, GfxRgb(255, 255, 255), STAR_TEXT, t.star, GFX_DT_CENTER, corners,
              fonts.wholeOnly);
    WholeText(dc, fonts.number, GfxRgb(230, 230, 227), t.number, t.numberRect, GFX_DT_CENTER,
              corners, fonts.wholeOnly);
}

}  // namespace

void PaintDie(GfxDC* dc, const DieView& view, const DieFonts& fonts) {
    for (int32_t position = 0; position < FACE_COUNT; ++position) {
        int32_t face = view.drawOrder[position];
        double z = view.centres[face].z;
        if (z <= 0.0) continue;

        GfxPoint corners[3];
        Corners(view, face, corners);

        // The outline is drawn unclipped so its wide line straddles the edges.
        FillAndOutline(dc, corners, z);

        // Clip region, pen, font and colours all come back with RestoreDC.
        int saved = GfxSaveDC(dc);
        GfxObject region = GfxCreatePolygonRgn(corners, 3, GFX_WINDING);
        GfxSelectClipRgn(dc, region);
        GfxDeleteObject(region);

        Speckle(dc, corners, face);
        if (z > LABEL_MIN_Z) {
            if (fonts.wholeOnly) {
                WholeLabel(dc, view, face, fonts, corners);
            } else {
                Label(dc, view, face, fonts);
            }
        }

        GfxRestoreDC(dc, saved);
    }
}

bool DieRestLabelFits(const DieView& view, int32_t face, const DieFonts& fonts) {
    if (!fonts.wholeOnly) return false;
    GfxPoint corners[3];
    Corners(view, face, corners);
    WholeTexts t;
    PlaceWholeTexts(view, face, fonts, &t);
    return Fits(fonts.label, kOutcomes[face].label, t.label, LABEL_FLAGS, corners, fonts.wholeOnly) &&
           Fits(fonts.number, t.number, t.numberRect, GFX_DT_CENTER, corners, fonts.wholeOnly);
}
