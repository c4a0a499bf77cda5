// The module handle the skeleton's objects answer; in a deliverable its entry code defines it.
#include <windows.h>

HINSTANCE hInstance = nullptr;
