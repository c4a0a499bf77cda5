// The subset of the Windows API that the suite calls, for the Linux stand-in platform.
#pragma once

#include "win/commdlg.h"
#include "win/debug.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/locale.h"
#include "win/menu.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/types.h"
#include "win/user.h"
#include "win/wndclass.h"
