#include "render_command.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

#include <host.h>

#include "host/builtin_classes.h"
#include "lumocore/exr_writer.h"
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

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return !in.bad();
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
    } else if (!readFile(ra.scene, text)) {
        err << "lumohost render: cannot read " << ra.scene << "\n";
        return 1;
    }

    PluginSet plugins;
    plugins.loadFolder(ra.pluginFolder.empty() ? defaultPluginFolder() : ra.pluginFolder);
    printRefusals(plugins, err);
    host::registerBuiltinClasses();
    LumoUtils::registerLumoRenderer();

    Interface* ip = GetCOREInterface();
    ip->SetCurFilePath(ra.scene);  // the scene's own file names resolve beside it
    RenderSettings settings;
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
    job.background = settings.background;
    job.cameraNode = settings.cameraNode;
    job.progress = LumoUtils::stderrProgressBar("Rendering");
    if (settings.elements)
        job.elements = settings.elements->all();
    std::vector<LumoUtils::ExrLayer> layers;
    if (!ra.elementsOutput.empty())
        job.channelLayers = &layers;
    int unreadableFiles = 0;
    job.unreadableFiles = &unreadableFiles;
    std::string output = !ra.output.empty()
                             ? ra.output
                             : (!settings.output.empty() ? settings.output : "render.png");

    // The current renderer, made through its class as the host makes it.
    ClassDesc* cd =
        host::ClassDirectory::instance().find(RENDERER_CLASS_ID, LumoUtils::LUMO_RENDERER_CLASS_ID);
    auto* renderer = cd ? dynamic_cast<LumoUtils::LumoRenderer*>(cd->Create()) : nullptr;
    if (!renderer) {
        err << "lumohost render: the Lumo renderer is not registered\n";
        return 1;
    }
    LumoUtils::Framebuffer image(1, 1);
    bool ok = renderer->render(ip, job, image, error);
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
        << job.samplesPerPixel << " samples a pixel)\n";
    // The image is written without the files that could not be read; the user is told so.
    const int status = unreadableFiles > 0 ? 1 : 0;
    if (status)
        err << "lumohost render: " << unreadableFiles << " file(s) could not be read\n";
    if (ra.elementsOutput.empty())
        return status;
    if (layers.empty()) {
        err << "lumohost render: the scene has no enabled render elements; " << ra.elementsOutput
            << " not written\n";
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
