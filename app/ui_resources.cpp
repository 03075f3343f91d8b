/*
 * Defines the program's single shared set of brushes and fonts, zero-initialised at start.
 */
#include "app/ui_resources.h"

UiResources uiResources;
