#pragma once

#include <ostream>

#include "plugin_loader.h"

namespace lumohost {

// Prints, per loaded library, its description and each class's name, Class_ID, super class
// and category; then each refused library with its reason.
void printPluginList(const PluginSet& plugins, std::ostream& out, std::ostream& err);
// A readable name of a host super-class id ("geometric object"), or "" when unknown.
const char* superClassName(unsigned long superClassId);

}  // namespace lumohost
