// Loading the example scenes: each JSON scene built into the host's scene, and the same scene
// saved and loaded back as a scene file. The deliverables are loaded from the build's plug-in
// folder first, as lumohost does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/builtin_classes.h"
#include "host/scene_file.h"
#include "plugin_loader.h"
#include "scene_json.h"

namespace {

const char* const kScenes[] = {"basic", "demo", "elements", "vectordispl_bake"};

// The host's class directory is made before the libraries, so it outlives them at exit.
lumohost::PluginSet& plugins() {
    host::registerBuiltinClasses();
    static lumohost::PluginSet set;
    static bool loaded = [] {
        set.loadFolder(LUMO_PLUGIN_DIR);
        return true;
    }();
    (void)loaded;
    return set;
}

std::string sceneText(int i) {
    std::ifstream in(std::string(LUMO_SOURCE_ROOT) + "/scenes/" + kScenes[i] + ".json");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_LoadJsonScene(benchmark::State& state) {
    plugins();
    std::string text = sceneText(int(state.range(0)));
    Interface* ip = GetCOREInterface();
    for (auto _ : state) {
        lumohost::RenderSettings settings;
        std::string error;
        if (!lumohost::loadSceneJson(text, ip, settings, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        ip->ResetScene();
    }
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_LoadJsonScene)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_LoadSceneFile(benchmark::State& state) {
    plugins();
    Interface* ip = GetCOREInterface();
    lumohost::RenderSettings settings;
    std::string error;
    if (!lumohost::loadSceneJson(sceneText(int(state.range(0))), ip, settings, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::uint8_t> bytes = host::SaveScene(ip);
    for (auto _ : state) {
        if (!host::LoadScene(ip, bytes.data(), bytes.size(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    ip->ResetScene();
    state.SetLabel(kScenes[state.range(0)]);
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadSceneFile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
