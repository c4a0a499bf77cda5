#pragma once

namespace LumoUtils {

// The number of processors the system reported when the library loaded.
int getNumProcessors();

}  // namespace LumoUtils
