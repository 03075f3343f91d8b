// The program's own start, in a process of its own that nothing else runs in:
// no reset helper, no earlier window, roll or DPI call comes before wWinMain.
// The executable carries the program's resources, so the class icon is real.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "win32/shell.h"
#include "die/view.h"
#include "ui/layout.h"
#include "oracle/history.h"
#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "win/import_patch.h"
#include "win/win_fixture.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand);

namespace {

// Taken before main, so before any test runs, in whatever order.
const OracleState kStateAtLoad = oracleState;
const int32_t kHistoryAtLoad = rollHistory.count;
const bool kQuestionEmptyAtLoad = rollQuestion[0] == L'\0';

// Wine makes every process DPI-aware from the start, so awareness alone shows
// nothing: the program's own call is watched through its import.
BOOL(WINAPI* systemSetProcessDPIAware)();
int dpiCalls;
bool classRegisteredAtDpiCall;

BOOL WINAPI WatchedSetProcessDPIAware() {
    ++dpiCalls;
    WNDCLASSEXW wc;
    wc.cbSize = sizeof wc;
    classRegisteredAtDpiCall =
        GetClassInfoExW(GetModuleHandleW(NULL), MAIN_WINDOW_CLASS, &wc) != FALSE || mainWindow != NULL;
    return systemSetProcessDPIAware();
}

// What the first turn of the program's own loop finds.
struct InLoop {
    bool ran;
    OracleState state;
    bool dpiAware;
    bool gotClass;
    WNDCLASSEXW wc;
    HICON iconOne;
    HCURSOR arrow;
    std::wstring soundCaption, history, question, headline, faceLine, guidance;
    int32_t restFace;
    bool rollEnabled;
};
InLoop seen;

std::wstring Text(HWND window) {
    wchar_t buffer[256];
    int n = GetWindowTextW(window, buffer, 256);
    return std::wstring(buffer, n > 0 ? n : 0);
}

void CALLBACK LookThenClose(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(NULL, id);
    HINSTANCE instance = GetModuleHandleW(NULL);
    seen.ran = true;
    seen.state = oracleState;
    seen.dpiAware = IsProcessDPIAware() != FALSE;
    seen.wc.cbSize = sizeof seen.wc;
    seen.gotClass = GetClassInfoExW(instance, MAIN_WINDOW_CLASS, &seen.wc) != FALSE;
    seen.iconOne = LoadIconW(instance, MAKEINTRESOURCEW(1));
    seen.arrow = LoadCursorW(NULL, IDC_ARROW);
    seen.soundCaption = Text(soundButton);
    seen.history = Text(historyEdit);
    seen.question = Text(questionEdit);
    wchar_t line[FACE_LINE_CHARS];
    seen.headline = HeadlineText(oracleState);
    seen.faceLine = FaceLineText(oracleState, line);
    seen.guidance = GuidanceText(oracleState);
    RECT client;
    GetClientRect(mainWindow, &client);
    seen.restFace =
        ComputeDieView(oracleState.face, oracleState.rolling, oracleState.tick, client.right, client.bottom)
            .drawOrder[FACE_COUNT - 1];
    seen.rollEnabled = IsWindowEnabled(rollButton) != FALSE;
    PostMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace

// The record as linked: the die at rest on face index 15 ("Yes", shown as 16),
// nothing rolling, no result, sound off, no ticks, no question, no history.
TEST(InitialState, RecordAsLoaded) {
    EXPECT_EQ(15, kStateAtLoad.face);
    EXPECT_EQ(L"Yes", std::wstring(kOutcomes[kStateAtLoad.face].label));
    EXPECT_EQ(0, kStateAtLoad.rolling);
    EXPECT_EQ(0, kStateAtLoad.hasResult);
    EXPECT_EQ(0, kStateAtLoad.soundOn);
    EXPECT_EQ(0, kStateAtLoad.tick);
    EXPECT_EQ(0, kHistoryAtLoad);
    EXPECT_TRUE(kQuestionEmptyAtLoad);
}

TEST(InitialState, StartUpAsTheProgramRunsIt) {
    ASSERT_EQ(nullptr, mainWindow) << "a window was made before start-up";
    void** slot = FindImportSlot("user32.dll", "SetProcessDPIAware");
    ASSERT_NE(nullptr, slot) << "start-up does not call SetProcessDPIAware";
    systemSetProcessDPIAware = (BOOL(WINAPI*)())*slot;
    dpiCalls = 0;
    seen = InLoop();
    SetTimer(NULL, 0, 100, LookThenClose);
    int code = -1;
    {
        ImportPatch watch(slot, (void*)WatchedSetProcessDPIAware);
        code = wWinMain(GetModuleHandleW(NULL), NULL, (PWSTR)L"", SW_SHOWNORMAL);
    }
    EXPECT_EQ(0, code);
    ASSERT_TRUE(seen.ran);

    EXPECT_EQ(0, memcmp(&kStateAtLoad, &seen.state, sizeof seen.state)) << "start-up changed the record";
    EXPECT_EQ(1, dpiCalls) << "start-up declares DPI awareness once";
    EXPECT_FALSE(classRegisteredAtDpiCall) << "declared only after the window class or window";
    EXPECT_TRUE(seen.dpiAware);

    ASSERT_TRUE(seen.gotClass);
    EXPECT_NE(nullptr, seen.iconOne);
    EXPECT_EQ(seen.iconOne, seen.wc.hIcon) << "the class icon is not icon resource 1";
    EXPECT_EQ(seen.iconOne, seen.wc.hIconSm) << "the small icon is not icon resource 1";
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(seen.wc.hIcon, &info));
    BITMAP colour;
    ASSERT_EQ((int)sizeof colour, GetObjectW(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), colour.bmWidth);
    EXPECT_EQ(32, colour.bmBitsPixel) << "the 32-bit images of the group";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_NE(nullptr, seen.arrow);
    EXPECT_EQ(seen.arrow, seen.wc.hCursor) << "the class cursor is not the standard arrow";

    EXPECT_EQ(L"Sound: Off", seen.soundCaption);
    EXPECT_EQ(L"Your latest 20 rolls will appear here.", seen.history);
    EXPECT_EQ(L"", seen.question);
    EXPECT_TRUE(seen.rollEnabled);
    // No result texts yet; the die rests with face 16 toward the viewer.
    EXPECT_EQ(L"Fate is waiting.", seen.headline);
    EXPECT_EQ(L"ASK. ROLL. IMAGINE.", seen.faceLine);
    EXPECT_EQ(L"Ask a yes-or-no question and let your story unfold.", seen.guidance);
    EXPECT_EQ(15, seen.restFace);

    // The reset the other Win32 tests start from is this same record.
    oracleState = OracleState{0, 1, 1, 1, 7};
    ResetOracle();
    EXPECT_EQ(0, memcmp(&kStateAtLoad, &oracleState, sizeof oracleState));
}
