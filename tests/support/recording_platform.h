// Records every call the oracle makes of the window system.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "oracle/platform.h"

enum PlatformOp {
    OP_GEN_RANDOM,
    OP_MESSAGE_BOX,
    OP_GET_WINDOW_TEXT,
    OP_SET_WINDOW_TEXT,
    OP_ENABLE_WINDOW,
    OP_SET_TIMER,
    OP_KILL_TIMER,
    OP_MESSAGE_BEEP,
    OP_INVALIDATE,
};

struct PlatformCall {
    PlatformOp op;
    UiWindow window;
    std::wstring text;   // message box text, window text set or handed out
    std::wstring title;  // message box title
    uint64_t a;          // enable flag, timer id, box or beep type, buffer size, repaint's UiRepaint
    uint64_t b;          // timer period
};

struct RecordingPlatform {
    std::vector<PlatformCall> calls;
    // Values the random source hands out in turn; a status of nonzero fails that draw.
    std::vector<uint32_t> draws;
    std::vector<long> statuses;
    size_t nextDraw = 0;
    std::wstring questionText;  // what the question box holds
    // Read from the oracle's state at the moment of the call.
    std::vector<int32_t> rollingAtCall;

    void Reset();
    int Count(PlatformOp op) const;
};

extern RecordingPlatform recordingPlatform;

// Puts oracle state, question and history back to a fresh start and clears the record.
void ResetOracleForTest();
