// lumohost render: loads the deliverables and a JSON scene (or the built-in demo), renders it
// with the Lumo renderer and writes a PNG, and on request the render elements' channels as
// the layers of one OpenEXR file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lumohost {

struct RenderArgs {
    std::string scene;                   // empty: the demo scene
    std::string output;                  // empty: the scene's output, else "render.png"
    int threads = 0;                     // 0: every core
    int width = 0, height = 0, spp = 0;  // 0: the scene's
    std::string pluginFolder;            // empty: the default folder
    std::string elementsOutput;          // empty: no render channels written
    int memoryMB = -1;                   // budget of lazily built geometry; -1: the default
    std::string camera;                  // empty: the scene's camera
};

// Reads [SCENE] [-o OUT.png] [--elements OUT.exr] [--threads N] [--size WxH] [--spp N]
// [--memory MB] [--plugins DIR] [--camera NODE]; false with
// a message for anything else or an out-of-range number.
bool parseRenderArgs(const std::vector<std::string>& args, RenderArgs& out, std::string& error);

// Exit status: 0 rendered, 1 the scene or the render failed, 2 bad arguments.
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The demo scene's JSON text (scenes/demo.json, built in).
const char* demoSceneJson();

}  // namespace lumohost
