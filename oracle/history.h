// The latest twenty finished rolls, newest first.
#pragma once
#include <stdint.h>
#include <wchar.h>

const int HISTORY_CAPACITY = 20;
const int HISTORY_LINE_CHARS = 600;
const int HISTORY_TEXT_CHARS = 13000;

struct RollHistory {
    wchar_t entries[HISTORY_CAPACITY][HISTORY_LINE_CHARS];
    int32_t count;
};

extern RollHistory rollHistory;

void PushHistory();
