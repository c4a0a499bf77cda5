#include "win/user.h"

void InitCommonControls() {}
