// The render loop: image tiles on the frame's render threads, each pixel sampled from a stream
// seeded by its coordinates and sample index, so an image is the same byte for byte whatever
// the number of threads. Between tiles the loop collapses lazy geometry when it is over budget.
#pragma once

#include <cstdio>
#include <functional>

#include "lumocore/camera.h"
#include "lumocore/framebuffer.h"

namespace LumoUtils {

class LumoCore;

struct RenderOptions {
    int samplesPerPixel = 1;
    int tileSize = 16;
    // Called with the tiles done and the tile count, under a lock, as tiles finish.
    std::function<void(int done, int total)> progress;
};

// Renders the compiled scene of the core (on frameData().renderThreads threads, set up by
// beginFrame) through the camera into the framebuffer. False when nothing could be rendered.
bool renderFrame(LumoCore& core, const CameraRayGenerator& camera, Framebuffer& image,
                 const RenderOptions& options);

// A progress callback that writes to `out` only when the shown percentage changes: on a
// terminal it redraws a bar in place, elsewhere (a log) it writes a line at each quarter.
std::function<void(int, int)> progressBar(std::FILE* out, const char* label, bool terminal);
// progressBar on stderr, animated when stderr is a terminal.
std::function<void(int, int)> stderrProgressBar(const char* label = "Rendering");

}  // namespace LumoUtils
