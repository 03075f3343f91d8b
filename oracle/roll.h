// The roll cycle: secure draw, timed tumble, beeps, completion.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct OracleState {
    int32_t face;
    int32_t rolling;
    int32_t hasResult;
    int32_t soundOn;
    int32_t tick;
};

// The face index the die rests on until the first roll.
const int32_t START_FACE = 15;

const unsigned ROLL_TIMER_ID = 1;
const unsigned ROLL_TICK_MS = 45;
const int32_t ROLL_TICKS = 28;
const int32_t BEEP_EVERY_TICKS = 6;
const int QUESTION_CHARS = 241;

// The sound button's captions; it starts with the first.
extern const wchar_t SOUND_OFF_TEXT[];
extern const wchar_t SOUND_ON_TEXT[];

// The state as the program starts: no roll yet, the start face, sound off.
const OracleState ORACLE_START = {START_FACE, 0, 0, 0, 0};

extern OracleState oracleState;
extern wchar_t rollQuestion[QUESTION_CHARS];

// The roll state, the question and the history back as the program starts
// (tests run one program's life after another in one process).
void ResetOracle();

// One face of twenty from the secure source, without bias; 0 if the source failed.
int DrawFace(int32_t* face);
void StartRoll();
void OnRollTimer();
void ToggleSound();

// For a platform that keeps a session across a restart of its page (the web):
// a running roll completed at once, with the face it drew, as its last tick
// would; and a finished roll of the session put back, its line on top of the
// history and its face the result shown. A face outside 0 to 19 is refused.
void FinishRoll();
void RestoreRoll(int32_t face, const wchar_t* question);
