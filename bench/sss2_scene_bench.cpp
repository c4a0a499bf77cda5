// scenes/sss2.json rendered as lumohost renders it, at one and six threads: in prepass mode 1
// (the light maps' prepass, then the image) and in mode 2 (the map read from the file the
// first run wrote, then the image). The prepass costs the difference of the two.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/builtin_classes.h"
#include "lumorender/renderer.h"
#include "plugin_loader.h"
#include "scene_json.h"

namespace {

namespace fs = std::filesystem;

// The host's class directory is made before the libraries, so it outlives them at exit.
void loadPlugins() {
    host::registerBuiltinClasses();
    LumoUtils::registerLumoRenderer();
    static lumohost::PluginSet set;
    static bool loaded = [] {
        set.loadFolder(LUMO_PLUGIN_DIR);
        return true;
    }();
    (void)loaded;
}

// The scene with every material's prepass mode set to `mode`.
std::string sceneInMode(int mode) {
    std::ifstream in(std::string(LUMO_SOURCE_ROOT) + "/scenes/sss2.json");
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    const std::string from = "\"prepass_mode\": 1",
                      to = "\"prepass_mode\": " + std::to_string(mode);
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// Loads and renders the scene once; false with the message in `error`.
bool renderOnce(const std::string& text, const fs::path& folder, int threads, std::string& error) {
    Interface* ip = GetCOREInterface();
    lumohost::RenderSettings settings;
    settings.sceneFolder = folder.string();  // the light-map file is written and read there
    if (!lumohost::loadSceneJson(text, ip, settings, error))
        return false;
    LumoUtils::RenderJob job;
    job.width = settings.width;
    job.height = settings.height;
    job.samplesPerPixel = settings.spp;
    job.threads = threads;
    job.frame = settings.frame;
    job.background = settings.background;
    job.channels = settings.channels;
    if (settings.elements)
        job.elements = settings.elements->all();
    LumoUtils::LumoRenderer renderer;
    LumoUtils::Framebuffer image(1, 1);
    ip->AssignCurRenderer(&renderer);
    bool ok = renderer.render(ip, job, image, error);
    ip->AssignCurRenderer(nullptr);
    ip->ResetScene();
    return ok;
}

void BM_SSS2Scene(benchmark::State& state) {
    loadPlugins();
    const int mode = int(state.range(0)), threads = int(state.range(1));
    const fs::path folder = fs::temp_directory_path() / "lumo_sss2_scene_bench";
    fs::create_directories(folder);
    std::string error;
    // Mode 2 reads the file that a mode-1 render writes.
    if (mode == 2 && !renderOnce(sceneInMode(1), folder, threads, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string text = sceneInMode(mode);
    for (auto _ : state)
        if (!renderOnce(text, folder, threads, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    state.SetLabel(mode == 1 ? "prepass and image" : "image, light map from file");
}
BENCHMARK(BM_SSS2Scene)
    ->ArgNames({"mode", "threads"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 6})
    ->Args({2, 6})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->MeasureProcessCPUTime()  // every render thread's time, not the caller's alone
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
