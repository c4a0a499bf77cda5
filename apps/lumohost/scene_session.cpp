/*
 * Checks command arguments and turns a scene path into a scene loaded in the host. openScene gets
 * the text first, then loads plug-ins and registers classes, then builds the scene and runs its
 * calls. Read, load and call errors come back as strings, and openScene puts the command's name
 * before them. On success the scene stays in the global host interface, so the caller must reset
 * it when done.
 */
#include "scene_session.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>

#include <host.h>

#include "call_command.h"
#include "host/builtin_classes.h"
#include "lumorender/renderer.h"
#include "render_command.h"

namespace lumohost {

namespace {

// Far larger than any scene; a longer file (or a device without end) is not one.
constexpr std::size_t kMaxSceneBytes = std::size_t(64) << 20;

// The scene file's text, or the reason it can't be read as one.
bool readScene(const std::string& path, std::string& text, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = "is a folder, not a scene file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    // The last chunk is usually short, which makes read fail, yet gcount still counts its bytes;
    // the next turn reads nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, std::size_t(in.gcount()));
        // Tested after each chunk, so an endless file stops at most one buffer past the limit;
        // exactly 64 MB still passes.
        if (text.size() > kMaxSceneBytes) {
            why = "is larger than " + std::to_string(kMaxSceneBytes >> 20) +
                  " MB, too large for a scene file";
            return false;
        }
    }
    // Reaching the end sets the fail bit too, so the bad bit is what tells a real read error
    // apart.
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        why = "is empty";
        return false;
    }
    return true;
}

}  // namespace

bool parseIntArg(const std::string& s, int lo, int hi, int& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    // "12px" fails because p stops before end, and an empty string gives an error code. v may
    // already be changed when the range test fails, so use it only after true.
    return ec == std::errc() && p == end && v >= lo && v <= hi;
}

bool parseSizeArg(const std::string& s, int& w, int& h) {
    std::size_t x = s.find('x');
    // "800x600" splits into 800 and 600; "800x600x2" fails because the second number stops at its
    // x.
    return x != std::string::npos && parseIntArg(s.substr(0, x), 1, 16384, w) &&
           parseIntArg(s.substr(x + 1), 1, 16384, h);
}

bool takeSceneArg(const std::string& a, std::string& scene, std::string& error) {
    if (!a.empty() && a[0] == '-') {
        error = "unknown option " + a;
        return false;
    }
    // An empty scene stands for none given yet, which openScene takes as the demo.
    if (!scene.empty()) {
        error = "more than one scene given";
        return false;
    }
    scene = a;
    return true;
}

bool openScene(const char* command, const std::string& scene, const std::string& pluginFolder,
               PluginSet& plugins, RenderSettings& settings, std::ostream& err, std::ostream* out) {
    std::string text, error;
    if (scene.empty()) {
        text = demoSceneJson();
    } else if (!readScene(scene, text, error)) {
        err << "lumohost " << command << ": " << scene << " " << error << "\n";
        return false;
    }
    plugins.loadFolder(pluginFolder.empty() ? defaultPluginFolder() : pluginFolder);
    // Outside plug-ins come after the suite, as the host finds them in its own folder.
    if (std::filesystem::is_directory(defaultOutsideFolder()))
        plugins.loadFolder(defaultOutsideFolder());
    // Refused plug-ins are reported but do not stop the scene from opening.
    printRefusals(plugins, err);
    host::registerBuiltinClasses();
    LumoUtils::registerLumoRenderer();

    Interface* ip = GetCOREInterface();
    ip->SetCurFilePath(scene);  // the scene's own file names resolve beside it
    settings.sceneFolder = scene.empty() ? std::filesystem::current_path().string()
                                         : std::filesystem::absolute(scene).parent_path().string();
    if (!loadSceneJson(text, ip, settings, error)) {
        err << "lumohost " << command << ": " << (scene.empty() ? "demo" : scene) << ": " << error
            << "\n";
        return false;
    }
    if (!runCalls(ip, settings.calls, out ? *out : std::cout, error)) {
        err << "lumohost " << command << ": " << scene << ": " << error << "\n";
        // The scene is already in the host when a call fails, so it is cleared here; callers
        // return at once on false.
        ip->ResetScene();
        return false;
    }
    return true;
}

}  // namespace lumohost
