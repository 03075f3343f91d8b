#include "win32/shell.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Device pixels throughout: the system must not stretch the window.
    SetProcessDPIAware();
    RegisterMainWindowClass(instance);
    mainWindow = CreateMainWindow(instance);
    if (mainWindow == NULL) return 1;
    ShowWindow(mainWindow, showCommand);
    UpdateWindow(mainWindow);
    return RunMessageLoop();
}
