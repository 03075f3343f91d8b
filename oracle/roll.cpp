#include "oracle/roll.h"

#include <string.h>

#include "oracle/history.h"
#include "oracle/outcome.h"
#include "oracle/platform.h"

OracleState oracleState = ORACLE_START;
wchar_t rollQuestion[QUESTION_CHARS];

void ResetOracle() {
    oracleState = ORACLE_START;
    memset(rollQuestion, 0, sizeof rollQuestion);
    memset(&rollHistory, 0, sizeof rollHistory);
}

// The highest draw below the last whole run of FACE_COUNT values: past it the
// faces would not come up equally (with 20 faces, 2^32 mod 20 = 16, so the 16
// highest values would favour faces 0 to 15; the last kept is 4294967279).
const uint32_t LAST_UNBIASED_DRAW =
    (uint32_t)(0xFFFFFFFFu - (uint32_t)(0x100000000ull % (uint64_t)FACE_COUNT));

int DrawFace(int32_t* face) {
    uint32_t v = 0;
    do {
        if (PlatformGenRandom(&v) != 0) return 0;
    } while (v > LAST_UNBIASED_DRAW);
    *face = (int32_t)(v % (uint32_t)FACE_COUNT);
    return 1;
}

void StartRoll() {
    if (oracleState.rolling) return;

    int32_t face = 0;
    if (!DrawFace(&face)) {
        PlatformMessageBox(UI_MAIN_WINDOW, DRAW_FAILURE_TEXT, L"Oracle",
                           ORACLE_MB_OK | ORACLE_MB_ICONERROR);
        return;
    }

    oracleState.face = face;
    PlatformGetWindowText(UI_QUESTION_EDIT, rollQuestion, QUESTION_CHARS);
    oracleState.rolling = 1;
    oracleState.tick = 0;
    PlatformEnableWindow(UI_ROLL_BUTTON, 0);
    PlatformSetTimer(UI_MAIN_WINDOW, ROLL_TIMER_ID, ROLL_TICK_MS);
    PlatformInvalidate(UI_MAIN_WINDOW, UI_REPAINT_DIE_AND_ANSWER);
}

void OnRollTimer() {
    // A WM_TIMER can come from another program, or stay queued after KillTimer:
    // only a running roll may tick, or a roll never drawn would complete.
    if (!oracleState.rolling) return;
    oracleState.tick += 1;
    if (oracleState.soundOn && oracleState.tick % BEEP_EVERY_TICKS == 0) {
        PlatformMessageBeep(ORACLE_MB_OK);
    }
    if (oracleState.tick < ROLL_TICKS) {
        PlatformInvalidate(UI_MAIN_WINDOW, UI_REPAINT_DIE);
        return;
    }
    PlatformKillTimer(UI_MAIN_WINDOW, ROLL_TIMER_ID);
    oracleState.rolling = 0;
    oracleState.hasResult = 1;
    PlatformEnableWindow(UI_ROLL_BUTTON, 1);
    PushHistory();
    PlatformInvalidate(UI_MAIN_WINDOW, UI_REPAINT_DIE_AND_ANSWER);
}

const wchar_t SOUND_OFF_TEXT[] = L"Sound: Off";
const wchar_t SOUND_ON_TEXT[] = L"Sound: On";

void ToggleSound() {
    oracleState.soundOn = oracleState.soundOn == 0 ? 1 : 0;
    PlatformSetWindowText(UI_SOUND_BUTTON, oracleState.soundOn ? SOUND_ON_TEXT : SOUND_OFF_TEXT);
}

void FinishRoll() {
    if (!oracleState.rolling) return;
    // Only the completing tick runs: it never beeps, 28 being no multiple of 6.
    oracleState.tick = ROLL_TICKS - 1;
    OnRollTimer();
}

void RestoreRoll(int32_t face, const wchar_t* question) {
    if (oracleState.rolling || face < 0 || face >= FACE_COUNT) return;
    wcsncpy(rollQuestion, question, QUESTION_CHARS - 1);
    rollQuestion[QUESTION_CHARS - 1] = L'\0';
    oracleState.face = face;
    oracleState.hasResult = 1;
    PushHistory();
    PlatformInvalidate(UI_MAIN_WINDOW);
}
