// The renderer as the host sees it: a "Lumo" renderer class that renders the host's scene at a
// frame through the renderer core into a framebuffer, with the host's pre- and post-render
// notifications around it.
#pragma once

#include <cstdint>

#include <functional>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/interface.h"
#include "lumocore/exr_writer.h"
#include "lumocore/framebuffer.h"
#include "lumorender/render_settings.h"

namespace LumoUtils {

// The current renderer is this one exactly when its ClassID is this.
constexpr Class_ID LUMO_RENDERER_CLASS_ID(0x73bab286, 0x77f8fd0c);

struct RenderJob {
    int width = 640, height = 480;
    int samplesPerPixel = 4;
    int threads = 0;  // 0: every core
    int frame = 0;
    bool motionBlur = false;
    float shutterOpen = 0, shutterClose = 0.5f;  // frames, relative to `frame`
    int geometrySamples = 2;                     // with motion blur: samples over the shutter
    Color background;
    // Indirect light: hemisphere rays per shading point and diffuse bounces (0 samples: the
    // background stands for it).
    int giSamples = 0;
    int giBounces = 1;
    // Lazily built geometry (fur faces, strands, segments) is collapsed again between tiles
    // once it takes more than this; 0 keeps everything that was built.
    std::int64_t geometryMemoryBytes = std::int64_t(2) << 30;
    std::string cameraNode;  // empty: the scene's first camera, else a framing of the scene
    // Area lights are lit through their light samplers instead of their own routine.
    bool lightSamplers = false;
    // Told the pixels done and the pixel count as rows of tiles finish.
    std::function<void(long long done, long long total)> progress;
    // When set, makes the progress of a node's geometry preparation, told the items done and
    // their count as its set-up steps run on the render threads.
    std::function<std::function<void(long long done, long long total)>(const char* node)>
        setupProgress;
    // The scene's render elements (host render elements); the enabled ones add their channels
    // to the image.
    std::vector<ReferenceTarget*> elements;
    // The renderer's own channels the image gets, by scene name ("lighting"; the table is
    // rendererChannels()). A name it does not know stops the render with a message.
    std::vector<std::string> channels;
    // When set, receives the image's render channels as named layers.
    std::vector<ExrLayer>* channelLayers = nullptr;
    // Each light that keeps render channels gets one of its own, "light NAME", holding its
    // direct light on what the camera sees.
    bool lightLayers = false;
    // When set, receives the number of user files (textures, lists, light maps, profiles) the
    // render could not read or write; it goes on without them.
    int* unreadableFiles = nullptr;
};

class LumoRenderer : public Renderer {
  public:
    Class_ID ClassID() override { return LUMO_RENDERER_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "Lumo"; }
    using Renderer::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == LUMO_RENDER_SETTINGS_INTERFACE ? &settings_ : Renderer::GetInterface(id);
    }

    // Renders the scene of `ip` into `image` (made the job's size). False with a message when
    // nothing could be rendered.
    bool render(Interface* ip, const RenderJob& job, Framebuffer& image, std::string& error);

    // The renderer's unit switches, as its settings show them to lights and maps: the older
    // conversion of spectra and skies to colours, and physical values turned into the image's
    // through the exposure control's physical scale.
    bool legacyUnits = false;
    bool physicalUnits = true;

  private:
    // The switches above, as lights read them through the settings interface.
    struct Settings : LumoRenderSettingsInterface {
        explicit Settings(LumoRenderer* r) : renderer(r) {}
        bool getLegacyUnits() override { return renderer->legacyUnits; }
        bool getPhysicalUnits() override { return renderer->physicalUnits; }
        LumoRenderer* renderer;
    } settings_{this};
};

class LumoCore;
// The renderer core of the render in progress, which reports the frame's data (its number of
// render threads among them); null between renders.
LumoCore* getRenderGlobalContext();

ClassDesc2* GetLumoRendererDesc();
// Adds the renderer's class to host::ClassDirectory; calling it again adds nothing.
void registerLumoRenderer();

}  // namespace LumoUtils
