/*
 * Storage for the shared resources, zeroed before start-up, and texts the header's extern makes
 * linkable.
 */
#include "ui/ui_resources.h"

UiResources uiResources;

const wchar_t ROLL_CAPTION[] = L"Roll the Oracle";
const wchar_t HISTORY_PLACEHOLDER[] = L"Your latest 20 rolls will appear here.";
const wchar_t QUESTION_BOX_NAME[] = L"Your question (optional)";
const wchar_t HISTORY_BOX_NAME[] = L"Recent rolls - this session";
