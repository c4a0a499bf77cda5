// `lumohost params CLASS`: a class's parameter blocks and what its rollouts show.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "plugin_loader.h"

namespace lumohost {

// args: CLASS [--plugins DIR]. Loads the plug-in folder when `plugins` holds no library yet,
// finds the class by name and prints it; 0 on success, 1 when the class is unknown, 2 on a
// usage error.
int runParams(const std::vector<std::string>& args, PluginSet& plugins, std::ostream& out,
              std::ostream& err);

// Prints each parameter block of the class (id, internal name; per parameter id, internal
// name, type, default, range), then creates an object, opens its rollouts as the host would
// (a material's or map's in the material editor, a render element's in the render dialog,
// anything else's in the command panel) and prints every control (id, kind, text or chosen
// item, enabled state, bound parameter).
void printClassParams(ClassDesc* cd, std::ostream& out);

}  // namespace lumohost
