/*
 * Parses the command line into a scene, an optional plugin folder and a list of calls, opens the
 * scene, then runs the calls against it in order. The calls share the one host interface, so a
 * later call works on the scene as earlier ones left it. A failure's reason travels back through
 * `why`, and only the command turns it into an error line and exit code.
 */
#include "call_command.h"

#include <memory>
#include <ostream>

#include "lumorender/renderer.h"
#include "scene_calls.h"
#include "scene_json.h"
#include "scene_session.h"

namespace lumohost {

bool runCalls(Interface* ip, const std::vector<std::string>& calls, std::ostream& out,
              std::string& why) {
    // With no calls the current renderer is left untouched.
    if (calls.empty())
        return true;
    // Functions that render (a light measurement) ask for the Lumo renderer as the current one.
    std::unique_ptr<LumoUtils::LumoRenderer, void (*)(LumoUtils::LumoRenderer*)> own(
        nullptr, [](LumoUtils::LumoRenderer* r) { r->DeleteThis(); });
    if (!ip->GetCurrentRenderer()) {
        LumoUtils::registerLumoRenderer();
        own.reset(new LumoUtils::LumoRenderer);
        ip->AssignCurRenderer(own.get());
    }
    bool ok = true;
    for (const std::string& text : calls) {
        SceneCall call;
        std::string result;
        // A call that fails to parse is never run; results already written for earlier calls stay
        // in `out`.
        if (!parseCall(text, call, why) || !runCall(ip, call, result, why)) {
            why = text + ": " + why;
            ok = false;
            break;
        }
        out << text << " -> " << result << "\n";
    }
    // `own` deletes its renderer on return, so the host must drop its pointer first. A renderer
    // the host already had stays current.
    if (own)
        ip->AssignCurRenderer(nullptr);
    return ok;
}

int runCallCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string scene, pluginFolder;
    std::vector<std::string> calls;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--plugins") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "lumohost call: --plugins needs a folder\n";
                return 2;
            }
            // Stepping past the folder keeps it from being read as the scene or a call: `s.json
            // --plugins p f()` gives scene `s.json`, folder `p` and one call.
            pluginFolder = args[++i];
        } else if (scene.empty()) {
            if (args[i].empty() || args[i][0] == '-') {
                err << "lumohost call: unknown option " << args[i] << "\n";
                return 2;
            }
            scene = args[i];
        } else {
            calls.push_back(args[i]);
        }
    }
    if (scene.empty() || calls.empty()) {
        err << "lumohost call: needs a scene and at least one call\n";
        return 2;
    }
    PluginSet plugins;
    RenderSettings settings;
    if (!openScene("call", scene, pluginFolder, plugins, settings, err, &out))
        return 1;
    Interface* ip = GetCOREInterface();
    std::string why;
    const bool ok = runCalls(ip, calls, out, why);
    // Runs after failed calls too, and while `plugins` is still in scope.
    ip->ResetScene();
    if (!ok) {
        err << "lumohost call: " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace lumohost
