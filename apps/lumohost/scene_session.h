// What the commands that open a scene share: reading their numeric arguments, and loading the
// deliverables (the suite's, then the outside plug-ins) and the JSON scene into the host.
#pragma once

#include <iosfwd>
#include <string>

#include "plugin_loader.h"
#include "scene_json.h"

namespace lumohost {

// A whole number in [lo, hi], all of `s`.
bool parseIntArg(const std::string& s, int lo, int hi, int& v);
// "WxH", each in [1, 16384].
bool parseSizeArg(const std::string& s, int& w, int& h);

// An argument that is no option's value: the scene, once; false with a message for an
// unknown option or a second scene.
bool takeSceneArg(const std::string& arg, std::string& scene, std::string& error);

// Loads the plug-ins from `pluginFolder` (empty: the default) and the outside folder, then the
// scene file (empty: the built-in demo), and runs the scene's calls, their results written to
// `out` (null: standard output). False, with "lumohost COMMAND: ..." written to `err`, when
// the file can't be read, the scene is refused or a call fails.
bool openScene(const char* command, const std::string& scene, const std::string& pluginFolder,
               PluginSet& plugins, RenderSettings& settings, std::ostream& err,
               std::ostream* out = nullptr);

}  // namespace lumohost
