// Windows and dialogs: headless window objects with ids, texts, values and enabled states
// that receive messages through their procedures.
#pragma once

#include "win/types.h"

#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define BN_CLICKED 0

// Registers the common control classes; nothing to do without a screen, kept for callers.
void InitCommonControls();
