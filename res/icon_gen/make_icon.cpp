// Draws the application icon images from the die model itself, so the icon
// always shows the same icosahedron and rest pose as the window does.
// Usage: make_icon OUTPUT_DIR   (writes OUTPUT_DIR/kestrane-<size>.png and
// OUTPUT_DIR/kestrane-maskable-512.png)
#include <cairo.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "die/model.h"
#include "die/view.h"
#include "ui/layout.h"
#include "oracle/roll.h"
#include "ui/ui_resources.h"

// The face the program starts on, whose answer is "Yes".
const int32_t ICON_FACE = START_FACE;

// Per-size drawing choices: the small images drop detail that would only
// turn into noise and get thicker, pixel-snapped lines instead.
struct IconStyle {
    int size;
    double margin;        // pixels kept clear around the hexagon (in the safe circle if maskable)
    double edgeWidth;     // inner edges, pixels
    double edgeGrey;      // inner edge brightness, 0 to 1
    int fewEdges;         // only the centre face and the spokes in line with it
    double outlineWidth;  // hexagon outline, pixels
    double rim;           // dark line outside it, so it holds on light backgrounds
    int speckles;         // strokes per face, 0 for none
    double speckleAlpha;
    double wordCap;       // cap height of YES in model units, 0 for none
    double wordY;         // centre of YES above the face centre, model units
    double wordHalo;      // rim in the face colour where YES crosses edges, pixels
    int pixelWord;        // YES from the 3x5 pixel letters instead of the font
    double captionCap;    // cap height of D20 in model units, 0 for none
    double captionY;
    double starRadius;    // model units
    int snap;             // put corners and text on the pixel grid
};

// The seven images of the Windows icon, then the web app's install icons.
// A maskable image is cropped by the platform to any shape that holds the
// central circle of 80 % of its width: the die stays inside that circle and
// the background fills the whole square.
struct IconImage {
    const char* name;  // written as OUTPUT_DIR/<name>.png
    int maskable;
    IconStyle style;
};

const IconImage kImages[] = {
    {"kestrane-16", 0, {16, 0.5, 1.0, 0.74, 1, 1.0, 0.0, 0, 0.0, 0.0, 0.0, 0.0, 0, 0.0, 0.0, 0.60, 1}},
    {"kestrane-24", 0, {24, 0.5, 1.0, 0.60, 0, 1.5, 0.5, 0, 0.0, 0.0, 0.0, 1.0, 1, 0.0, 0.0, 0.55, 1}},
    {"kestrane-32", 0, {32, 0.5, 1.0, 0.70, 0, 1.5, 0.5, 0, 0.0, 0.67, 0.02, 1.0, 0, 0.0, 0.0, 0.48, 1}},
    {"kestrane-48", 0, {48, 0.5, 1.0, 0.78, 0, 2.0, 1.0, 12, 0.35, 0.46, 0.04, 0.0, 0, 0.0, 0.0, 0.42, 1}},
    {"kestrane-64", 0, {64, 0.75, 1.5, 0.78, 0, 2.0, 1.0, 20, 0.40, 0.37, 0.16, 0.0, 0, 0.27, -0.31, 0.40, 1}},
    {"kestrane-128", 0, {128, 1.5, 2.25, 0.79, 0, 3.5, 1.5, 35, 0.55, 0.36, 0.13, 0.0, 0, 0.16, -0.35, 0.38, 0}},
    {"kestrane-256", 0, {256, 3.0, 3.5, 0.79, 0, 6.0, 2.5, 35, 0.55, 0.36, 0.13, 0.0, 0, 0.16, -0.35, 0.38, 0}},
    {"kestrane-192", 0, {192, 2.25, 2.6, 0.79, 0, 4.5, 1.9, 35, 0.55, 0.36, 0.13, 0.0, 0, 0.16, -0.35, 0.38, 0}},
    {"kestrane-512", 0, {512, 6.0, 7.0, 0.79, 0, 12.0, 5.0, 35, 0.55, 0.36, 0.13, 0.0, 0, 0.16, -0.35, 0.38, 0}},
    // The die at 80 % of its size in kestrane-512, and its lines too.
    {"kestrane-maskable-512", 1, {512, 6.0, 5.6, 0.79, 0, 9.6, 4.0, 35, 0.55, 0.36, 0.13, 0.0, 0, 0.16, -0.35, 0.38, 0}},
};

// The page's background, which the installed app's splash screen shares.
const double BACKGROUND_RGB[3] = {(BACKGROUND_COLOUR & 0xFF) / 255.0, ((BACKGROUND_COLOUR >> 8) & 0xFF) / 255.0,
                                  ((BACKGROUND_COLOUR >> 16) & 0xFF) / 255.0};

// DejaVu Sans Bold: cap height is 1493 of 2048 units per em.
const double CAP_PER_EM = 1493.0 / 2048.0;

struct Pt {
    double x, y;
};

// Where the model lands on the canvas. The rest pose puts a corner of the
// rolled face straight up; a half turn about the view axis puts an edge on
// top instead, so face 20 sits right above the centre face to carry the star.
struct Canvas {
    double cx, cy, scale;
    int snap;
};

Pt Project(const Canvas& c, double x, double y) {
    Pt p = {c.cx - x * c.scale, c.cy + y * c.scale};
    if (c.snap) {
        p.x = floor(p.x) + 0.5;
        p.y = floor(p.y) + 0.5;
    }
    return p;
}

void FaceCorners(const Canvas& c, const DieView& view, int face, Pt out[3]) {
    for (int k = 0; k < 3; k++) {
        const Vec3& v = view.rotated[dieModel.faces[face].v[k]];
        out[k] = Project(c, v.x, v.y);
    }
}

void TrianglePath(cairo_t* cr, const Pt p[3]) {
    cairo_move_to(cr, p[0].x, p[0].y);
    cairo_line_to(cr, p[1].x, p[1].y);
    cairo_line_to(cr, p[2].x, p[2].y);
    cairo_close_path(cr);
}

// Lit from the upper left and in front; the die stays dark so the white
// marks carry the picture.
void FaceColour(const DieView& view, int face, double rgb[3]) {
    Vec3 n = view.centres[face];
    double len = sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Screen axes after the half turn.
    double sx = -n.x / len, sy = -n.y / len, sz = n.z / len;
    double lx = -0.48, ly = 0.62, lz = 0.62;
    double ll = sqrt(lx * lx + ly * ly + lz * lz);
    double lambert = (sx * lx + sy * ly + sz * lz) / ll;
    if (lambert < 0.0) lambert = 0.0;
    double g = 20.0 + 52.0 * lambert;
    rgb[0] = g / 255.0;
    rgb[1] = (g - 1.0) / 255.0;
    rgb[2] = (g - 3.0) / 255.0;
}

// The same seeded strokes the window paints, so each face keeps its pattern;
// stroke length follows the image size.
void PaintSpeckles(cairo_t* cr, const Pt p[3], int face, int count, double alpha, double unit) {
    uint32_t s = 173u * (uint32_t)face + 51u;
    double dx = 5.0 * unit, dy = -3.0 * unit;
    cairo_save(cr);
    TrianglePath(cr, p);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0.47, 0.46, 0.45, alpha);
    cairo_set_line_width(cr, unit > 0.9 ? unit : 0.9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < count; i++) {
        s = s * 1664525u + 1013904223u;
        double k = (s % 1000u) / 1000.0;
        s = s * 1664525u + 1013904223u;
        double l = (s % 1000u) / 1000.0;
        if (k + l > 1.0) {
            k = 1.0 - k;
            l = 1.0 - l;
        }
        double x = p[0].x + (p[1].x - p[0].x) * k + (p[2].x - p[0].x) * l;
        double y = p[0].y + (p[1].y - p[0].y) * k + (p[2].y - p[0].y) * l;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + dx, y + dy);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Four points on the axes joined by curves pulled toward the middle.
void PaintStar(cairo_t* cr, Pt c, double r) {
    const double pull = 0.12 * r;
    Pt tip[4] = {{c.x, c.y - r}, {c.x + r * 0.82, c.y}, {c.x, c.y + r}, {c.x - r * 0.82, c.y}};
    Pt mid[4] = {{c.x + pull, c.y - pull}, {c.x + pull, c.y + pull},
                 {c.x - pull, c.y + pull}, {c.x - pull, c.y - pull}};
    cairo_move_to(cr, tip[0].x, tip[0].y);
    for (int i = 0; i < 4; i++) {
        Pt a = tip[i], b = tip[(i + 1) % 4], m = mid[i];
        cairo_curve_to(cr, (a.x + 2 * m.x) / 3, (a.y + 2 * m.y) / 3,
                       (b.x + 2 * m.x) / 3, (b.y + 2 * m.y) / 3, b.x, b.y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_fill(cr);
}

// Centres the ink of a text on (x, y) with the given cap height in pixels.
// A halo in the face colour keeps a word readable where it has to cross an
// edge; snapping lands the hinted glyphs on whole pixels.
void PaintCentredText(cairo_t* cr, const char* text, double x, double y, double capPx, int snap,
                      double halo, const double haloRgb[3], double grey) {
    cairo_set_font_size(cr, snap ? floor(capPx / CAP_PER_EM + 0.5) : capPx / CAP_PER_EM);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    double ox = x - (ext.x_bearing + ext.width / 2.0);
    double oy = y - (ext.y_bearing + ext.height / 2.0);
    if (snap) {
        ox = floor(ox + 0.5);
        oy = floor(oy + 0.5);
    }
    cairo_move_to(cr, ox, oy);
    cairo_text_path(cr, text);
    if (halo > 0.0) {
        cairo_set_source_rgb(cr, haloRgb[0], haloRgb[1], haloRgb[2]);
        cairo_set_line_width(cr, 2.0 * halo);
        cairo_stroke_preserve(cr);
    }
    cairo_set_source_rgb(cr, grey, grey, grey * 0.98);
    cairo_fill(cr);
}

// Y, E and S as 3x5 pixels: at 24 pixels no font outline survives, these do.
const char* const kPixelYes[5] = {
    "X.X.XXX..XX",
    "X.X.X...X..",
    ".X..XX...X.",
    ".X..X.....X",
    ".X..XXX.XX.",
};

// Top left pixel at (left, top); the halo is the letters grown by one pixel.
void PaintPixelWord(cairo_t* cr, int left, int top, const double haloRgb[3]) {
    cairo_set_source_rgb(cr, haloRgb[0], haloRgb[1], haloRgb[2]);
    for (int row = 0; row < 5; row++)
        for (int col = 0; kPixelYes[row][col]; col++)
            if (kPixelYes[row][col] == 'X') cairo_rectangle(cr, left + col - 1, top + row - 1, 3, 3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 250 / 255.0, 250 / 255.0, 245 / 255.0);
    for (int row = 0; row < 5; row++)
        for (int col = 0; kPixelYes[row][col]; col++)
            if (kPixelYes[row][col] == 'X') cairo_rectangle(cr, left + col, top + row, 1, 1);
    cairo_fill(cr);
}

void PaintIcon(cairo_t* cr, const IconStyle& st, int maskable, const DieView& view) {
    // The silhouette is a hexagon standing on a corner: its height is twice
    // the distance of the outermost projected vertex.
    double reach = 0.0;
    for (int k = 0; k < 12; k++) {
        double r = sqrt(view.rotated[k].x * view.rotated[k].x + view.rotated[k].y * view.rotated[k].y);
        if (r > reach) reach = r;
    }
    Canvas c;
    c.cx = st.size / 2.0;
    c.cy = st.size / 2.0;
    double room = maskable ? 0.4 * st.size : st.size / 2.0;  // radius the die may fill
    c.scale = (room - st.margin - st.rim - st.outlineWidth / 2.0) / reach;
    c.snap = st.snap;
    double unit = c.scale / 103.14285714285714;  // stroke size relative to the window's default die
    Canvas exact = c;
    exact.snap = 0;
    // Canvas y grows downward, model y upward: "above" subtracts from y.
    Pt centre = Project(exact, view.centres[ICON_FACE].x, view.centres[ICON_FACE].y);

    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // Faces, farthest first; only the viewer's half is drawn.
    for (int i = 0; i < FACE_COUNT; i++) {
        int face = view.drawOrder[i];
        if (view.centres[face].z <= 0.0) continue;
        Pt p[3];
        FaceCorners(c, view, face, p);
        double rgb[3];
        FaceColour(view, face, rgb);
        TrianglePath(cr, p);
        cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
        // A hairline of the fill closes the antialiasing seams between faces.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
        if (st.speckles > 0) PaintSpeckles(cr, p, face, st.speckles, st.speckleAlpha, unit);
    }

    // Inner edges.
    cairo_set_source_rgb(cr, st.edgeGrey, st.edgeGrey * 0.99, st.edgeGrey * 0.95);
    cairo_set_line_width(cr, st.edgeWidth);
    if (st.fewEdges) {
        // The centre face, and from each of its corners the one edge that
        // runs straight outward: the plain d20 glyph.
        Pt p[3];
        FaceCorners(c, view, ICON_FACE, p);
        TrianglePath(cr, p);
        for (int k = 0; k < 3; k++) {
            const Vec3& a = view.rotated[dieModel.faces[ICON_FACE].v[k]];
            double best = -2.0;
            int far = -1;
            for (int m = 0; m < 12; m++) {
                const Vec3& b = view.rotated[m];
                if (b.z <= 0.0 || b.z >= a.z) continue;
                double d = (a.x * b.x + a.y * b.y) / (sqrt(a.x * a.x + a.y * a.y) * sqrt(b.x * b.x + b.y * b.y));
                if (d > best) {
                    best = d;
                    far = m;
                }
            }
            if (far < 0) continue;
            Pt q0 = Project(c, a.x, a.y);
            Pt q1 = Project(c, view.rotated[far].x, view.rotated[far].y);
            cairo_move_to(cr, q0.x, q0.y);
            cairo_line_to(cr, q1.x, q1.y);
        }
    } else {
        for (int i = 0; i < FACE_COUNT; i++) {
            int face = view.drawOrder[i];
            if (view.centres[face].z <= 0.0) continue;
            Pt p[3];
            FaceCorners(c, view, face, p);
            TrianglePath(cr, p);
        }
    }
    cairo_stroke(cr);

    // Hexagon outline: the visible faces' vertices that lie farthest out.
    int ring[6];
    int ringCount = 0;
    for (int k = 0; k < 12 && ringCount < 6; k++) {
        double r = sqrt(view.rotated[k].x * view.rotated[k].x + view.rotated[k].y * view.rotated[k].y);
        if (r > reach - 1e-6) ring[ringCount++] = k;
    }
    // Sort by angle so the path goes round once.
    double ang[6];
    for (int i = 0; i < ringCount; i++) ang[i] = atan2(view.rotated[ring[i]].y, view.rotated[ring[i]].x);
    for (int i = 0; i < ringCount; i++)
        for (int j = i + 1; j < ringCount; j++)
            if (ang[j] < ang[i]) {
                double ta = ang[i];
                ang[i] = ang[j];
                ang[j] = ta;
                int tr = ring[i];
                ring[i] = ring[j];
                ring[j] = tr;
            }
    for (int i = 0; i < ringCount; i++) {
        Pt p = Project(c, view.rotated[ring[i]].x, view.rotated[ring[i]].y);
        if (i == 0)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.07, 0.065, 0.06, 0.85);
    cairo_set_line_width(cr, st.outlineWidth + 2.0 * st.rim);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.86, 0.85, 0.82);
    cairo_set_line_width(cr, st.outlineWidth);
    cairo_stroke(cr);

    // The star goes on the face above the centre face: of the rolled face's
    // three neighbours, the one whose centre is highest on the canvas.
    int upper = -1;
    double upperY = 1e9;
    for (int f = 0; f < FACE_COUNT; f++) {
        if (f == ICON_FACE || view.centres[f].z <= 1.1) continue;
        Pt p = Project(exact, view.centres[f].x, view.centres[f].y);
        if (p.y < upperY) {
            upperY = p.y;
            upper = f;
        }
    }
    if (upper >= 0) {
        Pt sc = Project(exact, view.centres[upper].x, view.centres[upper].y);
        double r = st.starRadius * c.scale;
        if (st.snap) {
            // Tips on pixel centres keep the small stars sharp.
            sc.x = floor(sc.x) + 0.5;
            sc.y = floor(sc.y) + 0.5;
            r = floor(r) + 0.5;
        }
        PaintStar(cr, sc, r);
    }

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, st.snap ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, st.snap ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);

    double faceRgb[3];
    FaceColour(view, ICON_FACE, faceRgb);
    if (st.pixelWord) {
        // Just below the centre face's top edge, which lies at a third of its
        // height above the face centre.
        int width = (int)strlen(kPixelYes[0]);
        int left = (int)floor(centre.x - width / 2.0 + 0.5);
        int top = (int)floor(centre.y - 0.5774 * c.scale) + 2;
        PaintPixelWord(cr, left, top, faceRgb);
    }
    if (st.wordCap > 0.0)
        PaintCentredText(cr, "YES", centre.x, centre.y - st.wordY * c.scale, st.wordCap * c.scale, st.snap,
                         st.wordHalo, faceRgb, 250 / 255.0);
    if (st.captionCap > 0.0)
        PaintCentredText(cr, "D20", centre.x, centre.y - st.captionY * c.scale, st.captionCap * c.scale,
                         st.snap, 0.0, faceRgb, 230 / 255.0);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    BuildDieModel();
    // At rest, not rolling; the window size only moves and scales the die,
    // and the icon does its own placing.
    DieView view = ComputeDieView(ICON_FACE, 0, ROLL_TICKS, 1004, 701);
    if (view.centres[ICON_FACE].z < 1.5) {
        fprintf(stderr, "make_icon: face %d is not facing the viewer; is the die model built?\n",
                ICON_FACE);
        return 1;
    }

    for (const IconImage& image : kImages) {
        const IconStyle& st = image.style;
        // Nothing of a maskable image is transparent, so it needs no alpha.
        cairo_surface_t* surface = cairo_image_surface_create(
            image.maskable ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, st.size, st.size);
        cairo_t* cr = cairo_create(surface);
        if (image.maskable) {
            cairo_set_source_rgb(cr, BACKGROUND_RGB[0], BACKGROUND_RGB[1], BACKGROUND_RGB[2]);
            cairo_paint(cr);
        } else {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        PaintIcon(cr, st, image.maskable, view);
        cairo_destroy(cr);

        char path[4096];
        snprintf(path, sizeof path, "%s/%s.png", argv[1], image.name);
        cairo_status_t status = cairo_surface_write_to_png(surface, path);
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) {
            fprintf(stderr, "make_icon: cannot write %s: %s\n", path, cairo_status_to_string(status));
            return 1;
        }
    }
    return 0;
}
