/*
 * Shifts the stored rolls down one slot, formats the newest into slot 0 from the current face and
 * question, then rewrites the whole history box.
 */
#include "oracle/history.h"

#include <string.h>
#include <wchar.h>

#include "oracle/outcome.h"
#include "oracle/platform.h"
#include "oracle/roll.h"

RollHistory rollHistory;

void PushHistory() {
    // Runs from the oldest end so each line is copied before it is overwritten; the twentieth
    // drops out.
    for (int i = HISTORY_CAPACITY - 1; i >= 1; --i) {
        wcscpy(rollHistory.entries[i], rollHistory.entries[i - 1]);
    }

    const wchar_t* question = rollQuestion[0] != L'\0' ? rollQuestion : L"An unspoken question";
    // The question is an argument, never the format: "%s" in it stays literal.
    swprintf(rollHistory.entries[0], HISTORY_LINE_CHARS, L"%d - %ls   |   %ls",
             oracleState.face + 1, kOutcomes[oracleState.face].label, question);

    if (rollHistory.count < HISTORY_CAPACITY) rollHistory.count += 1;

    // Twenty lines of at most 599 characters, each with a two-character line break, need 20 * 601
    // = 12020 plus the terminator.
    wchar_t text[HISTORY_TEXT_CHARS];
    memset(text, 0, sizeof text);
    for (int i = 0; i < rollHistory.count; ++i) {
        wcscat(text, rollHistory.entries[i]);
        wcscat(text, L"\r\n");
    }
    PlatformSetWindowText(UI_HISTORY_EDIT, text);
}
