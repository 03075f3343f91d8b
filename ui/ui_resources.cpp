#include "ui/ui_resources.h"

#include "oracle/history.h"

UiResources uiResources;

const wchar_t ROLL_CAPTION[] = L"Roll the Oracle";
// A number macro as a wide literal: L"20" from 20.
#define UI_WIDE_NUMBER_(n) L## #n
#define UI_WIDE_NUMBER(n) UI_WIDE_NUMBER_(n)
const wchar_t HISTORY_PLACEHOLDER[] =
    L"Your latest " UI_WIDE_NUMBER(HISTORY_CAPACITY_NUMBER) L" rolls will appear here.";
const wchar_t QUESTION_BOX_NAME[] = L"Your question (optional)";
const wchar_t HISTORY_BOX_NAME[] = L"Recent rolls - this session";
