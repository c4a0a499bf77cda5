// JSON scenes: the objects of a scene by class name, their parameters by internal name, and
// the settings a render of it uses.
#pragma once

#include <string>

#include <host.h>

namespace lumohost {

struct RenderSettings {
    int width = 640, height = 480, spp = 4;
    std::string cameraNode;  // empty: the renderer picks the scene's first camera
    bool motionBlur = false;
    float shutterOpen = 0, shutterClose = 0.5f;  // in frames, relative to `frame`
    int frame = 0;
    Color background{0, 0, 0};
    std::string output;
};

// Builds the scene described by `text` into the host's scene (the built-in classes are
// registered first). Parameters take their values as their blocks store them: numbers for
// int, bool (or true/false), float, world, angle (radians) and time (ticks) parameters;
// [r, g, b] and [x, y, z] for colours and points; names of objects, maps and materials of the
// same file for node, map and material parameters; arrays of these for tables. Returns false
// with a message that names the object and the parameter when anything is wrong; then
// nothing of the file is left in the scene and `settings` is untouched.
bool loadSceneJson(const std::string& text, Interface* ip, RenderSettings& settings,
                   std::string& error);
// The same, reading the file at `path`.
bool loadSceneJsonFile(const std::string& path, Interface* ip, RenderSettings& settings,
                       std::string& error);

}  // namespace lumohost
