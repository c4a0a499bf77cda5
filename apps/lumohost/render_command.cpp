/*
 * Runs the render command: it turns command-line words into a RenderArgs, then merges those with
 * the settings of an opened scene into one RenderJob. Command-line values win over the scene's
 * wherever both can be given. The renderer runs with global host state set around it (master
 * scale, current renderer, tone operator), and after the render call the renderer, the tone
 * operator and the scene are released before any pixel is written. The PNG is written first, then
 * the optional EXR of layers, so a failure in the second leaves the first in place.
 */
#include "render_command.h"

#include <host/tone_operator.h>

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
#include "scene_session.h"

namespace lumohost {

// Walks the words once; an option also consumes the word after it, and a word that is no known
// option goes to takeSceneArg, which may refuse it. A repeated option overwrites its earlier
// value. On false, out may already hold the options read before the bad one.
bool parseRenderArgs(const std::vector<std::string>& args, RenderArgs& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "-o" || a == "--elements" || a == "--threads" || a == "--size" || a == "--spp" ||
            a == "--memory" || a == "--plugins" || a == "--camera") {
            if (!hasValue) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            // An empty string in RenderArgs means "not given", so accepting one here would
            // silently fall back to the default.
            if ((a == "-o" || a == "--elements" || a == "--plugins" || a == "--camera") &&
                v.empty()) {
                error = a + " needs a name, not an empty one";
                return false;
            }
            // Only the numeric options can clear this. Threads and samples start at 1 because 0
            // stands for "not given"; memory may be 0 because its "not given" is -1.
            bool ok = true;
            if (a == "-o")
                out.output = v;
            else if (a == "--elements")
                out.elementsOutput = v;
            else if (a == "--plugins")
                out.pluginFolder = v;
            else if (a == "--camera")
                out.camera = v;
            else if (a == "--threads")
                ok = parseIntArg(v, 1, 1024, out.threads);
            else if (a == "--spp")
                ok = parseIntArg(v, 1, 65536, out.spp);
            else if (a == "--memory")
                ok = parseIntArg(v, 0, 1 << 20, out.memoryMB);
            else
                ok = parseSizeArg(v, out.width, out.height);
            if (!ok) {
                error = "bad value for " + a + ": \"" + v + "\"";
                return false;
            }
        } else if (!takeSceneArg(a, out.scene, error)) {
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
    // Declared before the settings, job and image, so it is destroyed after them.
    PluginSet plugins;
    RenderSettings settings;
    if (!openScene("render", ra.scene, ra.pluginFolder, plugins, settings, err))
        return 1;
    Interface* ip = GetCOREInterface();

    LumoUtils::RenderJob job;
    job.width = ra.width > 0 ? ra.width : settings.width;
    job.height = ra.height > 0 ? ra.height : settings.height;
    job.samplesPerPixel = ra.spp > 0 ? ra.spp : settings.spp;
    // Megabytes to bytes: 200 becomes 209715200. The widening comes before the shift because the
    // largest accepted value, 2^20 MB, is 2^40 bytes and would overflow an int. At -1 the job
    // keeps its own default.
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
    job.cameraNode = ra.camera.empty() ? settings.cameraNode : ra.camera;
    job.lightSamplers = settings.lightSamplers;
    job.progress = LumoUtils::stderrProgressBar("Rendering");
    job.setupProgress = [](const char* node) {
        return LumoUtils::stderrProgressBar(("Preparing \"" + std::string(node) + "\"").c_str());
    };
    if (settings.elements)
        job.elements = settings.elements->all();
    job.channels = settings.channels;
    std::vector<LumoUtils::ExrLayer> layers;
    // The job holds a pointer to the local vector, so the vector must outlive the render call.
    // Without --elements the pointer is never set and no layers are asked for.
    if (!ra.elementsOutput.empty()) {
        job.channelLayers = &layers;
        job.lightLayers = true;
    }
    // Counted through the job's pointer during the render and read once the PNG is written.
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
    // The EXR is written after the PNG, so a shared path would replace the image.
    if (!ra.elementsOutput.empty() && LumoUtils::sameOutputFile(output, ra.elementsOutput)) {
        err << "lumohost render: the image and the render elements would both be written to \""
            << output << "\"\n";
        return 1;
    }

    // The current renderer, made through its class as the host makes it.
    ClassDesc* cd =
        host::ClassDirectory::instance().find(RENDERER_CLASS_ID, LumoUtils::LUMO_RENDERER_CLASS_ID);
    // A missing class and an object of another type both end as null here and get the same
    // message.
    auto* renderer = cd ? dynamic_cast<LumoUtils::LumoRenderer*>(cd->Create()) : nullptr;
    if (!renderer) {
        err << "lumohost render: the Lumo renderer is not registered\n";
        return 1;
    }
    renderer->legacyUnits = settings.legacyUnits;
    renderer->physicalUnits = settings.physicalUnits;
    // The size is only a start: what is written and reported later comes from the image, not from
    // the job.
    LumoUtils::Framebuffer image(1, 1);
    ip->AssignCurRenderer(renderer);
    // The scene's exposure: physical light values divided by its unit.
    ToneOperator toneOperator(settings.physicalScale);
    // Installs a pointer to a local object, so it has to be taken out again before this function
    // returns.
    if (settings.physicalScale > 0)
        GetToneOperatorInterface()->SetToneOperator(&toneOperator);
    // The result is held back rather than tested at once, so that the clean-up below also runs
    // after a failed render.
    bool ok = renderer->render(ip, job, image, error);
    GetToneOperatorInterface()->SetToneOperator(nullptr);
    // Unassigned before it is deleted, so the interface is not left with a dangling pointer.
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
    // Not an early return: the EXR is still attempted, and the status of 1 is returned at the end
    // even if it succeeds.
    if (status)
        err << "lumohost render: " << unreadableFiles << " file(s) could not be read\n";
    if (ra.elementsOutput.empty())
        return status;
    if (layers.empty()) {
        err << "lumohost render: the scene has no enabled render elements or renderer channels; "
            << ra.elementsOutput << " not written\n";
        return 1;
    }
    // Added only after the empty test above, which it would otherwise defeat. It is also why the
    // count below subtracts one: three channels make four layers and are reported as 3.
    layers.insert(layers.begin(), LumoUtils::beautyLayer());
    if (!LumoUtils::writeLayersExr(ra.elementsOutput, image, layers, &error)) {
        err << "lumohost render: " << error << "\n";
        return 1;
    }
    out << "Wrote " << ra.elementsOutput << " (the beauty and " << layers.size() - 1
        << " render channels)\n";
    return status;
}

}  // namespace lumohost
