// A 32-bit top-down DIB to paint into, and the screen triangle of a face.
#pragma once
#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "die/model.h"
#include "die/view.h"
#include "gfx/gfx.h"
#include "oracle/roll.h"
#include "ui/layout.h"
#include "ui/paint_window.h"
#include "ui/ui_resources.h"

// Pairs a memory device context with a pixel buffer that GDI draws into and tests read directly,
// and works out where a face lies on screen. A painter draws through the handle; the readers then
// flush GDI's batch, as drawing may still be queued when the buffer is read. A triangle matches a
// painting when its view was computed for the same state and size.
struct Frame {
    int w, h;
    HDC dc;
    HBITMAP bitmap, kept;
    uint32_t* bits;

    Frame(int width, int height) : w(width), h(height) {
        BITMAPINFO info;
        ZeroMemory(&info, sizeof info);
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // The negative height puts row 0 at the top, so bits[y * w + x] is the pixel at (x, y);
        // 32-bit rows have no padding.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(NULL);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, NULL, 0);
        bits = (uint32_t*)p;
        // The destructor must select this bitmap back before it deletes ours.
        kept = (HBITMAP)SelectObject(dc, bitmap);
    }
    ~Frame() {
        SelectObject(dc, kept);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    GfxDC* Dc() const { return (GfxDC*)dc; }
    COLORREF At(int x, int y) const {
        GdiFlush();
        const uint32_t p = bits[(size_t)y * w + x];
        // The DIB holds 0x00RRGGBB and COLORREF 0x00BBGGRR: 0x171513 becomes RGB(23, 21, 19).
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    std::vector<uint32_t> Pixels() const {
        GdiFlush();
        return std::vector<uint32_t>(bits, bits + (size_t)w * h);
    }
    bool Equals(const std::vector<uint32_t>& pixels) const {
        GdiFlush();
        return pixels.size() == (size_t)w * h &&
               memcmp(bits, pixels.data(), pixels.size() * sizeof(uint32_t)) == 0;
    }
    int DifferingPixels(const Frame& other) const {
        GdiFlush();
        int n = 0;
        for (int i = 0; i < w * h; ++i) n += (bits[i] & 0xFFFFFF) != (other.bits[i] & 0xFFFFFF);
        return n;
    }
};

struct Triangle {
    POINT p[3];
    // Inside, with the edges moved outward by `grow` pixels (inward when negative).
    bool Inside(int x, int y, double grow) const {
        double area = (double)(p[1].x - p[0].x) * (p[2].y - p[0].y) -
                      (double)(p[2].x - p[0].x) * (p[1].y - p[0].y);
        // The sign cancels the winding, so either vertex order works.
        const double sign = area < 0 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k) {
            const POINT& a = p[k];
            const POINT& b = p[(k + 1) % 3];
            const double ex = b.x - a.x, ey = b.y - a.y;
            const double len = sqrt(ex * ex + ey * ey);
            const double cross = sign * (ex * (y - a.y) - ey * (x - a.x));
            // cross / len is the distance inward from the edge: grow -4 demands at least 4 pixels.
            if (cross < -grow * len) return false;
        }
        return true;
    }
};

// The triangle as the face painter places it.
inline Triangle FaceTriangle(const DieView& v, int face) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
        const Vec3& r = v.rotated[dieModel.faces[face].v[k]];
        t.p[k].x = v.centreX + (int32_t)(r.x * v.scale);
        // View y points up, screen y down.
        t.p[k].y = v.centreY - (int32_t)(r.y * v.scale);
    }
    return t;
}

// The window's frame of the oracle's state at w x h, as its paint handler composes it.
inline void ComposeWindowFrame(GfxDC* dc, int w, int h) {
    ComposeFrame(dc, ComputeFrameLayout(w, h), oracleState, PoseOf(oracleState), UiDieFonts());
}
