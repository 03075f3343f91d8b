// The entry point: DPI awareness and COM, then window.cpp's window and loop.cpp's loop.
#include <windows.h>
#include <objbase.h>

#include "win32/shell.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Device pixels throughout: the system must not stretch the window.
    SetProcessDPIAware();
    // For the accessibility property service that marks the answer a live
    // region; without COM the program runs as before, unmarked.
    const HRESULT com = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    RegisterMainWindowClass(instance);
    mainWindow = CreateMainWindow(instance);
    int code = 1;
    if (mainWindow != NULL) {
        ShowWindow(mainWindow, showCommand);
        UpdateWindow(mainWindow);
        code = RunMessageLoop();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}
