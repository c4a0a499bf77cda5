/*
 * Renders small scenes through renderFrame and compares their bytes, alpha and progress, then
 * checks pieces the loop leans on: channel writes, per-thread contexts, adaptive sampling, PNG
 * output and progress text. Each render helper builds a fresh core in a fixed order, with
 * beginFrame before the geometry and compileScene after it, and returns 8-bit RGBA so that two
 * runs compare with plain equality. Thread count and memory budget are varied against a reference,
 * since neither may change a pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "lumocore/core.h"
#include "lumocore/render_loop.h"
#include "test_primitives.h"

namespace LumoUtils {
namespace {

constexpr int kSize = 48;

// A camera at the origin looking down -z, as host cameras do.
CorePinholeCamera frontCamera() {
    return CorePinholeCamera(Matrix3(), 0.9f, kSize, kSize);
}

bool renderFront(LumoCore& core, Framebuffer& image, const RenderOptions& options) {
    CorePinholeCamera camera = frontCamera();
    return renderFrame(core, camera, image, options);
}

std::vector<std::uint8_t> renderSphere(int threads, int spp) {
    LumoCore core;
    core.frameData().renderThreads = threads;
    core.settings().background = Color(0.1f, 0.2f, 0.3f);
    core.beginFrame();
    core.addTriangleMesh(makeSphereMesh(Point3(0, 0, -5), 1.5f, 24, 48));
    core.compileScene();
    Framebuffer image(kSize, kSize);
    RenderOptions options;
    options.samplesPerPixel = spp;
    // Tiles of 8 pixels cut the 48-pixel image into 36, more than the largest thread count used
    // here, so threads compete for them.
    options.tileSize = 8;
    EXPECT_TRUE(renderFront(core, image, options));
    return image.toRgba8();
}

TEST(RenderLoop, LitSphereIsBrightestAtItsCentreOverTheBackground) {
    std::vector<std::uint8_t> px = renderSphere(4, 4);
    // Four bytes a pixel, row by row: at(24, 24, 3) reads byte (24 * 48 + 24) * 4 + 3 = 4707, an
    // alpha.
    auto at = [&](int x, int y, int c) { return int(px[(std::size_t(y) * kSize + x) * 4 + c]); };
    int centre = at(kSize / 2, kSize / 2, 0);
    // The sphere spans about 0.6 of the half-width: this pixel lies near its rim.
    int rim = at(kSize / 2 + 12, kSize / 2, 0);
    EXPECT_GT(centre, 200);
    // 12 pixels out of a half-width of 24 is 0.5, just inside the silhouette at 0.6, so the ray
    // still hits but at a slant.
    EXPECT_GT(rim, 0);
    EXPECT_LT(rim, centre - 40);
    EXPECT_EQ(at(kSize / 2, kSize / 2, 3), 255);
    // Corners see the background colour and no coverage.
    EXPECT_EQ(at(0, 0, 3), 0);
    EXPECT_EQ(at(0, 0, 0), at(kSize - 1, kSize - 1, 0));
    // A miss adds the environment's colour and no alpha; here its blue is 0.3 against a red of
    // 0.1.
    EXPECT_GT(at(0, 0, 2), at(0, 0, 0));
}

// A shader whose pool cannot grow: the allocation failure stops the render with an error.
class FailingShader : public SurfaceShader {
  public:
    // The exception leaves renderTile on a worker thread, which must catch it there: escaping a
    // std::thread would end the process.
    void shade(LumoContext&) override { throw std::bad_alloc(); }
};

TEST(RenderLoop, AFailedAllocationInShadingStopsTheRenderWithAnError) {
    LumoCore core;
    core.frameData().renderThreads = 4;
    core.beginFrame();
    core.addTriangleMesh(makeSphereMesh(Point3(0, 0, -5), 1.5f, 24, 48));
    core.compileScene();
    FailingShader shader;
    core.setSurfaceShader(&shader);
    core.progressLog().setSink([](const LogLine&) {});
    Framebuffer image(kSize, kSize);
    RenderOptions options;
    options.tileSize = 8;
    EXPECT_FALSE(renderFront(core, image, options));
    bool said = false;
    // Only the start of the line is compared, because the rest comes from what(), whose text
    // differs between standard libraries.
    for (const LogLine& l : core.progressLog().lines())
        said = said || (l.level == LogLevel::Error && l.text.find("Rendering stopped") == 0);
    EXPECT_TRUE(said);
}

TEST(RenderLoop, ImageBytesDoNotDependOnTheThreadCount) {
    // Random numbers are seeded by pixel, sample and frame, not by thread or tile order. Three
    // samples a pixel also turn on the jitter inside the pixel, which a single sample would skip.
    EXPECT_EQ(renderSphere(1, 3), renderSphere(8, 3));
}

// Lazy geometry under a tight budget: collapses run between tiles and change nothing.
std::vector<std::uint8_t> renderGroups(int threads, std::int64_t budget, std::int64_t* collapses) {
    LumoCore core;
    core.frameData().renderThreads = threads;
    core.beginFrame();
    // The core gets raw pointers to these. Declared after the core, the vector is destroyed before
    // it, so the core must be done with them by the end of this function.
    std::vector<std::unique_ptr<GroupPrimitive>> groups;
    for (int row = 0; row < 6; ++row) {
        float y = 1.2f * float(row) - 3.6f;
        // Six slabs stacked without gaps: row 0 spans y from -3.6 to -2.4, row 5 from 2.4 to 3.6.
        groups.push_back(
            std::make_unique<GroupPrimitive>(Point3(-3, y, -8), Point3(3, y + 1.2f, -7), 3, 1));
        core.addDynamicPrimitive(groups.back().get(), nullptr, core.newPrimitiveID());
    }
    core.compileScene();
    core.primitiveServer().setMemoryBudget(budget);
    Framebuffer image(kSize, kSize);
    RenderOptions options;
    // The budget is checked after each tile, so 4-pixel tiles, 144 in all, give many chances to
    // collapse.
    options.tileSize = 4;
    long long lastDone = 0, total = 0;
    // Called under renderFrame's progress mutex from whichever thread finished a tile row, so
    // lastDone needs no lock of its own. Each call adds 4 pixels, ending at 48 * 48 = 2304.
    options.progress = [&](long long done, long long all) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        total = all;
    };
    EXPECT_TRUE(renderFront(core, image, options));
    EXPECT_EQ(lastDone, total);
    *collapses = core.primitiveServer().collapses();
    core.endFrame();  // collapse before the primitives go
    return image.toRgba8();
}

TEST(RenderLoop, CollapsingUnderABudgetKeepsTheImage) {
    std::int64_t none = 0, some = 0, serial = 0;
    std::vector<std::uint8_t> reference = renderGroups(1, 0, &none);
    EXPECT_EQ(none, 0);
    // With eight threads a collapse waits until those still working stand between tiles; a lone
    // thread collapses as soon as it arrives. Both paths must rebuild the same geometry.
    EXPECT_EQ(renderGroups(8, 2000, &some), reference);
    EXPECT_GT(some, 0);
    EXPECT_EQ(renderGroups(1, 2000, &serial), reference);
    EXPECT_GT(serial, 0);
    int covered = 0;
    // Starts at 3 to visit alpha bytes only. Without this count, three equally empty images would
    // pass; more than 230 pixels must be fully covered.
    for (std::size_t i = 3; i < reference.size(); i += 4)
        covered += reference[i] == 255;
    EXPECT_GT(covered, kSize * kSize / 10);
}

TEST(RenderLoop, ChannelWriterKeepsOnlyWritesOfTheSampleInWriteMode) {
    ChannelWriter w;
    w.resize(2);
    w.beginSample();
    w.writeChannel(1, 1, 2, 3);
    w.writeChannel(7, 1, 1, 1);  // no such channel
    w.setWriteMode(CHANNEL_IGNORE);
    w.writeChannel(0, 4, 5, 6);
    EXPECT_FALSE(w.written(0));
    ASSERT_TRUE(w.written(1));
    EXPECT_EQ(w.value(1)[2], 3.0f);
    // A new sample clears the written flags and also restores CHANNEL_WRITE, so an ignore mode
    // left on by one sample cannot silence the next.
    w.beginSample();
    EXPECT_FALSE(w.written(1));
    EXPECT_EQ(w.writeMode(), CHANNEL_WRITE);

    NamedRenderChannel a(1000, "Matte"), b(113, "Velocity");
    FrameData frame;
    frame.channels = {&a, &b};
    // The lookup takes a channel's id and gives its position in the frame's list, or -1 when no
    // channel has that id.
    EXPECT_EQ(frame.findChannel(113), 1);
    EXPECT_EQ(frame.findChannel(9199), -1);
}

TEST(RenderLoop, SecondaryContextsComeFromTheThreadStoreNewestFirst) {
    LumoCore core;
    core.progressLog().setSink([](const LogLine&) {});
    LumoContext& root = core.rootContext(0);
    root.rayDepth = 0;
    LumoContext* a = root.spawnSecondary(RayKind::Shadow);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent, &root);
    EXPECT_EQ(a->rayDepth, 1);
    EXPECT_EQ(a->ClassID(), LUMO_CONTEXT_CLASS_ID);
    LumoContext* b = a->spawnSecondary();
    ASSERT_NE(b, nullptr);
    root.releaseSecondary(a);  // out of order: refused and logged
    EXPECT_EQ(core.progressLog().lines().size(), 1u);
    // b is the newest context, so it goes back first, through its own parent, before a can be
    // released.
    a->releaseSecondary(b);
    root.releaseSecondary(a);
    std::vector<LumoContext*> held;
    // A used-up store returns null, which ends the loop.
    while (LumoContext* c = root.spawnSecondary())
        held.push_back(c);
    EXPECT_EQ(held.size(), 63u);  // the store is bounded: no allocation while tracing
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        root.releaseSecondary(*it);
}

// Occlusion of a point under a plane, averaged by the adaptive sampler.
class CountingSampler : public AdaptiveColorSampler {
  public:
    void sampleColor(Color& result, LumoContext&, LumoContext&, float u, float& weight) override {
        result = Color(u, u, u);
        weight = u < 0.5f ? 1.0f : 0.0f;  // half the samples are dropped
        sum += weight;
    }
    // Receives one over the total weight, so a sum of W becomes W / W = 1.
    void multiplyResult(float f) override { sum *= f; }
    float sum = 0;
};

TEST(RenderLoop, AdaptiveSamplerAveragesWeightedSamplesDeterministically) {
    LumoCore core;
    core.settings().adaptiveMinSamples = 8;
    core.settings().adaptiveMaxSamples = 64;
    core.settings().adaptiveThreshold = 0;  // never settles: takes the maximum
    LumoContext& root = core.rootContext(0);
    root.samples = SampleStream::forPixel(3, 4, 0);
    CountingSampler s;
    Color result;
    EXPECT_EQ(core.sampleAdaptive(root, s, result), 64);
    EXPECT_FLOAT_EQ(s.sum, 1.0f);
    // Only samples with u below 0.5 carry weight, so their average must stay below 0.5; ignoring
    // the weights would bring it to about 0.5.
    EXPECT_LT(result.r, 0.5f);
    EXPECT_GT(result.r, 0.0f);
    // Puts the stream back to its starting state, so that the second run draws the same numbers.
    root.samples = SampleStream::forPixel(3, 4, 0);
    CountingSampler again;
    Color second;
    core.sampleAdaptive(root, again, second);
    EXPECT_EQ(second, result);
}

TEST(RenderLoop, PngWriterWritesAFileAndRefusesBadInput) {
    std::string path = ::testing::TempDir() + "lumocore_render_test.png";
    std::vector<std::uint8_t> px = renderSphere(2, 1);
    std::string error;
    ASSERT_TRUE(writePng(path, kSize, kSize, px, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(path.c_str());
    // The buffer holds 48 * 48 * 4 = 9216 bytes, but a width of 49 would need 9408.
    EXPECT_FALSE(writePng(path, kSize + 1, kSize, px, &error));
    EXPECT_FALSE(writePng("/nonexistent-dir/x.png", kSize, kSize, px, &error));
    EXPECT_NE(error.find("cannot write \"/nonexistent-dir/x.png\""), std::string::npos);
}

// What the progress callback wrote for a run of `total` pixels.
std::string progressText(bool terminal, int total,
                         std::chrono::steady_clock::duration interval = std::chrono::hours(1)) {
    std::FILE* f = std::tmpfile();
    auto progress = progressBar(f, "Rendering", terminal, interval);
    for (int done = 1; done <= total; ++done)
        progress(done, total);
    // The position after the last write is the text's length. The rewind that follows is required
    // before reading from a stream that was just written.
    std::string text(std::size_t(std::ftell(f)), '\0');
    std::rewind(f);
    std::size_t got = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    text.resize(got);
    return text;
}

TEST(RenderLoop, ProgressRedrawsOnlyWhenItsPercentageChanges) {
    std::string log = progressText(false, 1000);
    // The first call gives 1 * 100 / 1000 = 0, which is above the initial -1 and prints 0%. The
    // next line waits for call 250, as the hour-long interval never passes.
    EXPECT_EQ(log, "Rendering 0%\nRendering 25%\nRendering 50%\nRendering 75%\nRendering 100%\n");
    std::string bar = progressText(true, 1000);
    // One redraw a percent, each in place, and the line ended once at the end.
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\r'), 101);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\n'), 1);
    EXPECT_NE(bar.find("[########################################] 100%\n"), std::string::npos);
    EXPECT_EQ(progressText(true, 3).find("\r"), 0u);
    // A log whose interval has passed gets a line for every percent gained, never one twice.
    std::string slow = progressText(false, 1000, std::chrono::seconds(0));
    // A zero interval has always passed, so percentages 0 to 100 print one line each, 101 in all.
    EXPECT_EQ(std::count(slow.begin(), slow.end(), '\n'), 101);
    EXPECT_NE(slow.find("Rendering 37%\nRendering 38%\n"), std::string::npos);
}

}  // namespace
}  // namespace LumoUtils
