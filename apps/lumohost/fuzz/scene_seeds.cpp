// Writes the seed corpora of the scene fuzz targets: each example scene as JSON and saved as a
// scene file. Usage: scene_seeds SCENE.json... OUT_DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fuzz_host.h"
#include "host/scene_file.h"
#include "scene_json.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: scene_seeds SCENE.json... OUT_DIR\n";
        return 2;
    }
    lumofuzz::loadHost();
    const std::filesystem::path out = argv[argc - 1];
    std::filesystem::create_directories(out / "json");
    std::filesystem::create_directories(out / "scene");
    Interface* ip = GetCOREInterface();
    int saved = 0;
    for (int i = 1; i < argc - 1; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string name = std::filesystem::path(argv[i]).stem().string();
        std::ofstream(out / "json" / (name + ".json"), std::ios::binary) << text.str();
        lumohost::RenderSettings settings;
        std::string error;
        // A scene that needs what this machine lacks (an outside hair plug-in) still seeds
        // the JSON target; only its scene file is left out.
        if (!lumohost::loadSceneJson(text.str(), ip, settings, error)) {
            std::cerr << "scene_seeds: " << argv[i] << ": no scene file: " << error << "\n";
            ip->ResetScene();
            continue;
        }
        ++saved;
        std::vector<std::uint8_t> bytes = host::SaveScene(ip);
        std::ofstream(out / "scene" / (name + ".lumoscene"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ip->ResetScene();
    }
    return saved > 0 ? 0 : 1;
}
