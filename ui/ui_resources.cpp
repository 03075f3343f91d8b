#include "ui/ui_resources.h"

UiResources uiResources;

const wchar_t ROLL_CAPTION[] = L"Roll the Oracle";
const wchar_t HISTORY_PLACEHOLDER[] = L"Your latest 20 rolls will appear here.";
