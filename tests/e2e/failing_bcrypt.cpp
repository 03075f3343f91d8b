// Stands in for bcrypt.dll beside a copy of the program: every draw from the
// secure source fails, as the program's error path needs.
#include <windows.h>

extern "C" __declspec(dllexport) LONG WINAPI BCryptGenRandom(void*, unsigned char*, ULONG, ULONG) {
    return (LONG)0xC0000001;  // STATUS_UNSUCCESSFUL
}
