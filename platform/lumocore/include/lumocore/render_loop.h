// The render loop: image tiles on the frame's render threads, each pixel sampled from a stream
// seeded by its coordinates and sample index, so an image is the same byte for byte whatever
// the number of threads. Between tiles the loop collapses lazy geometry when it is over budget.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "lumocore/camera.h"
#include "lumocore/framebuffer.h"
#include "lumocore/progress_log.h"

namespace LumoUtils {

class LumoCore;

struct RenderOptions {
    int samplesPerPixel = 1;
    int tileSize = 16;
    // Called under a lock as each row of a tile finishes.
    ProgressFn progress;
    // The shading mode of the camera contexts (kContextModePrepass for the irradiance
    // prepass, which runs no render elements).
    int contextMode = 0;
};

// Renders the compiled scene of the core (on frameData().renderThreads threads, set up by
// beginFrame) through the camera into the framebuffer. False when nothing could be rendered.
// The camera is asked for the rays (in bundles when it wants them) and for the exposure
// multiplier of the averaged beauty.
bool renderFrame(LumoCore& core, LumoCamera& camera, Framebuffer& image,
                 const RenderOptions& options);

// Makes the render's irradiance maps through their owners, runs a prepass for each rate that
// a map to be computed asks for (the camera's view at 2^rate of the image's size per side,
// between 1/256 and 4), and finishes every map. cameraFor gives the camera at a size.
bool runIrradiancePrepasses(LumoCore& core,
                            const std::function<std::unique_ptr<LumoCamera>(int, int)>& cameraFor,
                            int width, int height, const RenderOptions& options);

// A progress callback that writes to `out` only when the shown percentage changes: on a
// terminal it redraws a bar in place; elsewhere (a log) it writes a line at each quarter, and
// at each percent gained once logInterval has passed since its last line, so a slow render
// still shows it moves.
ProgressFn progressBar(std::FILE* out, const char* label, bool terminal,
                       std::chrono::steady_clock::duration logInterval = std::chrono::seconds(10));
// progressBar on stderr, animated when stderr is a terminal.
ProgressFn stderrProgressBar(const char* label = "Rendering");

}  // namespace LumoUtils
