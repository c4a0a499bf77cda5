// Common controls: no classes to register without a screen; the calls are counted so a host
// can see that a module initialised them once.
#include "win/user.h"

namespace {
int commonControlsCalls = 0;
}

void InitCommonControls() {
    ++commonControlsCalls;
}

namespace win {
int commonControlsInitCount() {
    return commonControlsCalls;
}
}  // namespace win
