// The latest finished rolls, newest first, HISTORY_CAPACITY at most.
#pragma once
#include <stdint.h>
#include <wchar.h>

// The capacity as a bare number too, so that a text can name it (the history's
// placeholder): change it here and both follow.
#define HISTORY_CAPACITY_NUMBER 20
const int HISTORY_CAPACITY = HISTORY_CAPACITY_NUMBER;
const int HISTORY_LINE_CHARS = 600;
// The box's whole text: every line, each with its line break, and the terminator.
const int HISTORY_TEXT_CHARS = HISTORY_CAPACITY * (HISTORY_LINE_CHARS + 2) + 1;

struct RollHistory {
    wchar_t entries[HISTORY_CAPACITY][HISTORY_LINE_CHARS];
    int32_t count;
};

extern RollHistory rollHistory;

void PushHistory();
