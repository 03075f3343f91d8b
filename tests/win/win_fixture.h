// A real main window for each test, and a message pump that goes through the program's own loop routing.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "win32/shell.h"

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Routes queued messages as the program's loop does until `done` holds or
    // timeoutMs pass; returns whether `done` held.
    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
    // Routes what is queued now, and what arrives within settleMs.
    static void Pump(DWORD settleMs = 50);
    static void ShowAndActivate();
    static std::wstring TextOf(HWND window);
    // The control's rectangle in the main window's client coordinates.
    static RECT ChildRect(HWND child);
    // Sets the outer size of the main window and lets it lay out.
    static void ResizeOuter(int width, int height);
    // Sets the client size, whatever the frame takes, and lets it lay out.
    static void ResizeClient(int width, int height);
};

// A window's class name in capitals: the system's controls answer in either case.
std::wstring ClassNameOf(HWND window);

// Pixels of the main window's client area, as it is on screen now, that differ
// from the frame composed for the present state; the child controls, which lie
// over the frame, are left out. -1 if nothing could be compared.
int ScreenPixelsUnlikeTheComposedFrame(const char* what);

