#include "render_command.h"

#include <host/units.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <host.h>

#include "host/builtin_classes.h"
#include "lumocore/exr_writer.h"
#include "lumocore/file_output.h"
#include "lumocore/render_loop.h"
#include "lumorender/renderer.h"
#include "plugin_loader.h"
#include "scene_json.h"

namespace lumohost {

namespace {

bool parseInt(const std::string& s, int lo, int hi, int& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end && v >= lo && v <= hi;
}

bool parseSize(const std::string& s, int& w, int& h) {
    std::size_t x = s.find('x');
    return x != std::string::npos && parseInt(s.substr(0, x), 1, 16384, w) &&
           parseInt(s.substr(x + 1), 1, 16384, h);
}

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
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, std::size_t(in.gcount()));
        if (text.size() > kMaxSceneBytes) {
            why = "is larger than " + std::to_string(kMaxSceneBytes >> 20) +
                  " MB, too large for a scene file";
            return false;
        }
    }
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

bool parseRenderArgs(const std::vector<std::string>& args, RenderArgs& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "-o" || a == "--elements" || a == "--threads" || a == "--size" || a == "--spp" ||
            a == "--memory" || a == "--plugins") {
            if (!hasValue) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if ((a == "-o" || a == "--elements" || a == "--plugins") && v.empty()) {
                error = a + " needs a name, not an empty one";
                return false;
            }
            bool ok = true;
            if (a == "-o")
                out.output = v;
            else if (a == "--elements")
                out.elementsOutput = v;
            else if (a == "--plugins")
                out.pluginFolder = v;
            else if (a == "--threads")
                ok = parseInt(v, 1, 1024, out.threads);
            else if (a == "--spp")
                ok = parseInt(v, 1, 65536, out.spp);
            else if (a == "--memory")
                ok = parseInt(v, 0, 1 << 20, out.memoryMB);
            else
                ok = parseSize(v, out.width, out.height);
            if (!ok) {
                error = "bad value for " + a + ": \"" + v + "\"";
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (out.scene.empty()) {
            out.scene = a;
        } else {
            error = "more than one scene given";
            return false;
        }
    }
    return true;
}

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RenderArgs ra;
    std::string error;
    if (!parseRenderArgs(args, ra, error)) {
        err << "lumohost render: " << error << "\n";
        return 2;
    }
    std::string text;
    if (ra.scene.empty()) {
        text = demoSceneJson();
    } else if (!readScene(ra.scene, text, error)) {
        err << "lumohost render: " << ra.scene << " " << error << "\n";
        return 1;
    }

    PluginSet plugins;
    plugins.loadFolder(ra.pluginFolder.empty() ? defaultPluginFolder() : ra.pluginFolder);
    // Outside plug-ins come after the suite, as the host finds them in its own folder.
    if (std::filesystem::is_directory(defaultOutsideFolder()))
        plugins.loadFolder(defaultOutsideFolder());
    printRefusals(plugins, err);
    host::registerBuiltinClasses();
    LumoUtils::registerLumoRenderer();

    Interface* ip = GetCOREInterface();
    ip->SetCurFilePath(ra.scene);  // the scene's own file names resolve beside it
    RenderSettings settings;
    settings.sceneFolder = ra.scene.empty()
                               ? std::filesystem::current_path().string()
                               : std::filesystem::absolute(ra.scene).parent_path().string();
    if (!loadSceneJson(text, ip, settings, error)) {
        err << "lumohost render: " << (ra.scene.empty() ? "demo" : ra.scene) << ": " << error
            << "\n";
        return 1;
    }

    LumoUtils::RenderJob job;
    job.width = ra.width > 0 ? ra.width : settings.width;
    job.height = ra.height > 0 ? ra.height : settings.height;
    job.samplesPerPixel = ra.spp > 0 ? ra.spp : settings.spp;
    if (ra.memoryMB >= 0)
        job.geometryMemoryBytes = std::int64_t(ra.memoryMB) << 20;
    job.threads = ra.threads;
    job.frame = settings.frame;
    job.motionBlur = settings.motionBlur;
    job.shutterOpen = settings.shutterOpen;
    job.shutterClose = settings.shutterClose;
    job.geometrySamples = settings.geometrySamples;
    job.background = settings.background;
    job.giSamples = settings.giSamples;
    SetMasterScale(settings.metresPerUnit);
    job.giBounces = settings.giBounces;
    job.cameraNode = settings.cameraNode;
    job.progress = LumoUtils::stderrProgressBar("Rendering");
    job.setupProgress = [](const char* node) {
        return LumoUtils::stderrProgressBar(("Preparing \"" + std::string(node) + "\"").c_str());
    };
    if (settings.elements)
        job.elements = settings.elements->all();
    job.channels = settings.channels;
    std::vector<LumoUtils::ExrLayer> layers;
    if (!ra.elementsOutput.empty())
        job.channelLayers = &layers;
    int unreadableFiles = 0;
    job.unreadableFiles = &unreadableFiles;
    std::string output = !ra.output.empty()
                             ? ra.output
                             : (!settings.output.empty() ? settings.output : "render.png");
    // What would make the outputs fail is found before the render, not after it.
    for (const std::string& path : {output, ra.elementsOutput})
        if (!path.empty() && !LumoUtils::checkOutputPath(path, &error)) {
            err << "lumohost render: " << error << "\n";
            return 1;
        }
    if (!ra.elementsOutput.empty() && LumoUtils::sameOutputFile(output, ra.elementsOutput)) {
        err << "lumohost render: the image and the render elements would both be written to \""
            << output << "\"\n";
        return 1;
    }

    // The current renderer, made through its class as the host makes it.
    ClassDesc* cd =
        host::ClassDirectory::instance().find(RENDERER_CLASS_ID, LumoUtils::LUMO_RENDERER_CLASS_ID);
    auto* renderer = cd ? dynamic_cast<LumoUtils::LumoRenderer*>(cd->Create()) : nullptr;
    if (!renderer) {
        err << "lumohost render: the Lumo renderer is not registered\n";
        return 1;
    }
    LumoUtils::Framebuffer image(1, 1);
    ip->AssignCurRenderer(renderer);
    bool ok = renderer->render(ip, job, image, error);
    ip->AssignCurRenderer(nullptr);
    renderer->DeleteThis();
    ip->ResetScene();
    if (!ok) {
        err << "lumohost render: " << error << "\n";
        return 1;
    }
    if (!LumoUtils::writePng(output, image.width(), image.height(), image.toOpaqueRgba8(),
                             &error)) {
        err << "lumohost render: " << error << "\n";
        return 1;
    }
    out << "Wrote " << output << " (" << image.width() << "x" << image.height() << ", "
        << job.samplesPerPixel << (job.samplesPerPixel == 1 ? " sample" : " samples")
        << " a pixel)\n";
    // The image is written without the files that could not be read; the user is told so.
    const int status = unreadableFiles > 0 ? 1 : 0;
    if (status)
        err << "lumohost render: " << unreadableFiles << " file(s) could not be read\n";
    if (ra.elementsOutput.empty())
        return status;
    if (layers.empty()) {
        err << "lumohost render: the scene has no enabled render elements or renderer channels; "
            << ra.elementsOutput << " not written\n";
        return 1;
    }
    if (!LumoUtils::writeLayersExr(ra.elementsOutput, image, layers, &error)) {
        err << "lumohost render: " << error << "\n";
        return 1;
    }
    out << "Wrote " << ra.elementsOutput << " (" << layers.size() << " render channels)\n";
    return status;
}

}  // namespace lumohost
