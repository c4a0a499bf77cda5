// lumohost: the stand-in host's command line. It loads the suite's deliverables as the host
// does and drives them headless.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>

#include "call_command.h"
#include "list_command.h"
#include "params_command.h"
#include "plugin_loader.h"
#include "render_command.h"
#include "viewport_command.h"

namespace {

int usage() {
    std::cerr
        << "usage: lumohost list [PLUGIN_DIR]\n"
           "       lumohost params CLASS [--plugins DIR]\n"
           "       lumohost render [SCENE] [-o OUT.png] [--threads N] [--size WxH] [--spp N]\n"
           "                       [--elements OUT.exr] [--memory MB] [--plugins DIR]\n"
           "                       [--camera NODE]\n"
           "       (--memory 0: no cap on the memory of geometry built as rays reach it)\n"
           "       lumohost viewport [SCENE] [-o OUT.png] [--size WxH]\n"
           "                         [--pick X Y [--selected-only]] [--plugins DIR]\n"
           "                         [--camera NODE] [--select NODE...]\n"
           "       lumohost draw SCENE NODE [--size WxH] [--plugins DIR] [--camera NODE]\n"
           "                     [--select NODE...]\n"
           "       lumohost call SCENE NODE:INTERFACE.FUNCTION(ARGS)... [--plugins DIR]\n";
    return 2;
}

// The drives that plug-ins see (C:\...) for this run: a fresh folder of its own, removed at
// the end, so that nothing a scene writes there reaches the user's files or the next run.
class RunDrives {
  public:
    RunDrives() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumohost-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            folder_ = pattern;
        win::setDriveRoot(folder_);
    }
    ~RunDrives() {
        win::setDriveRoot("");
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ec);
    }
    RunDrives(const RunDrives&) = delete;
    RunDrives& operator=(const RunDrives&) = delete;

  private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    RunDrives drives;
    // Plug-ins' traces are for a debugger; LUMO_DEBUG_OUTPUT=1 shows them in the log.
    const char* debug = std::getenv("LUMO_DEBUG_OUTPUT");
    win::showDebugOutput(debug && *debug && *debug != '0');
    // Outside libraries that plug-ins load by bare name come from the outside folder.
    win::addModuleSearchFolder(lumohost::defaultOutsideFolder());
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string command = args[0];
    args.erase(args.begin());

    if (command == "list") {
        if (args.size() > 1)
            return usage();
        lumohost::PluginSet plugins;
        const std::string folder = args.empty() ? lumohost::defaultPluginFolder() : args[0];
        plugins.loadFolder(folder);
        lumohost::printPluginList(plugins, std::cout, std::cerr);
        if (!plugins.libraries().empty())
            return 0;
        if (plugins.refused().empty())
            std::cerr << "lumohost: " << folder << " holds no plug-in modules\n";
        return 1;
    }
    if (command == "params") {
        lumohost::PluginSet plugins;
        int rc = lumohost::runParams(args, plugins, std::cout, std::cerr);
        return rc == 2 ? usage() : rc;
    }
    if (command == "render") {
        int rc = lumohost::runRender(args, std::cout, std::cerr);
        return rc == 2 ? usage() : rc;
    }
    if (command == "call") {
        int rc = lumohost::runCallCommand(args, std::cout, std::cerr);
        return rc == 2 ? usage() : rc;
    }
    if (command == "draw") {
        int rc = lumohost::runDraw(args, std::cout, std::cerr);
        return rc == 2 ? usage() : rc;
    }
    if (command == "viewport") {
        int rc = lumohost::runViewport(args, std::cout, std::cerr);
        return rc == 2 ? usage() : rc;
    }
    return usage();
}
