// Filters on faces with known content: constants stay constant, bilinear interpolates, and
// kernels reaching over an edge blend with the right neighbour.
#include <gtest/gtest.h>

#include "ptex/cache.h"
#include "ptex/filter.h"
#include "test_writer.h"

namespace Ptex {
namespace {

using Testing::TestFace;
using Testing::TestFile;

constexpr FilterType kAll[] = {FilterType::Point,      FilterType::Bilinear, FilterType::Box,
                               FilterType::Gaussian,   FilterType::Bicubic,  FilterType::BSpline,
                               FilterType::CatmullRom, FilterType::Mitchell};

std::shared_ptr<Texture> open(const TestFile& file, const std::string& name) {
    std::string error;
    auto tex = Cache::create(0)->get(Testing::writeTemp(name, file.build()), error);
    EXPECT_TRUE(tex) << error;
    return tex;
}

TestFace ramp(int ulog2, int vlog2, float base) {
    TestFace f;
    f.info.ulog2 = static_cast<int8_t>(ulog2);
    f.info.vlog2 = static_cast<int8_t>(vlog2);
    for (int v = 0; v < (1 << vlog2); ++v) {
        for (int u = 0; u < (1 << ulog2); ++u) {
            f.texels.push_back(base + static_cast<float>(u + 3 * v) / 64.f);
        }
    }
    return f;
}

TEST(Filter, EveryFilterOnAConstantFaceReturnsTheConstant) {
    TestFile file;
    file.type = DataType::Float;
    file.nchan = 2;
    TestFace c;
    c.info.ulog2 = c.info.vlog2 = 3;
    c.info.flags = FaceInfo::Constant;  // flagged constant, neighbourhood not
    c.texels = {0.3f, 0.6f};
    file.faces = {c};
    auto tex = open(file, "constant.ptx");
    ASSERT_TRUE(tex);
    for (FilterType type : kAll) {
        for (bool lerp : {false, true}) {
            auto filter = Filter::create(tex, {type, lerp, 0.5f});
            for (float width : {0.001f, 0.3f, 1.f}) {
                for (float uv : {0.f, 0.02f, 0.5f, 0.99f}) {
                    float out[2];
                    filter->eval(out, 0, 2, 0, uv, 1 - uv, width, 0, 0, width, 1.f, 0.1f);
                    EXPECT_NEAR(out[0], 0.3f, 1e-5f) << toString(type) << " w " << width;
                    EXPECT_NEAR(out[1], 0.6f, 1e-5f) << toString(type);
                }
            }
        }
    }
}

TEST(Filter, BilinearAndPointAtTexelCentresReturnTheTexels) {
    TestFile file;
    file.type = DataType::Float;
    file.faces = {ramp(3, 2, 0.1f)};
    auto tex = open(file, "ramp.ptx");
    ASSERT_TRUE(tex);
    for (FilterType type : {FilterType::Bilinear, FilterType::Point}) {
        auto filter = Filter::create(tex, {type, true, 0});
        for (int v = 0; v < 4; ++v) {
            for (int u = 0; u < 8; ++u) {
                float out;
                filter->eval(&out, 0, 1, 0, (u + 0.5f) / 8, (v + 0.5f) / 4, 1e-4f, 0, 0, 1e-4f);
                EXPECT_NEAR(out, file.faces[0].texels[v * 8 + u], 1e-6f) << u << "," << v;
            }
        }
    }
    // Halfway between two texel centres bilinear gives their mean.
    auto bilinear = Filter::create(tex, {FilterType::Bilinear, true, 0});
    float out;
    bilinear->eval(&out, 0, 1, 0, 2.f / 8, 0.5f / 4, 1e-4f, 0, 0, 1e-4f);
    EXPECT_NEAR(out, (file.faces[0].texels[1] + file.faces[0].texels[2]) / 2, 1e-6f);
}

// Two 4x4 faces side by side: face 0's right edge is face 1's left edge, one constant colour
// each, so any blend across the edge shows which neighbour was read.
TestFile twoFaces(int rightEdgeOfNeighbour) {
    TestFile file;
    file.type = DataType::Float;
    file.uBorder = file.vBorder = BorderMode::Black;
    TestFace a, b;
    a.info.ulog2 = a.info.vlog2 = b.info.ulog2 = b.info.vlog2 = 2;
    a.texels.assign(16, 0.2f);
    b.texels.assign(16, 0.8f);
    a.info.adjFaces[Right] = 1;
    a.info.adjEdges = static_cast<uint8_t>(rightEdgeOfNeighbour << (2 * Right));
    b.info.adjFaces[rightEdgeOfNeighbour] = 0;
    b.info.adjEdges = static_cast<uint8_t>(Right << (2 * rightEdgeOfNeighbour));
    file.faces = {a, b};
    return file;
}

TEST(Filter, KernelsCrossingAnEdgeBlendWithTheNeighbour) {
    for (int shared : {Left, Bottom, Top}) {  // the neighbour's edge, so it may be rotated
        TestFile file = twoFaces(shared);
        if (shared == Top) {
            // Give the rotated neighbour a gradient so the mapping along the edge shows.
            for (int v = 0; v < 4; ++v) {
                for (int u = 0; u < 4; ++u) {
                    file.faces[1].texels[v * 4 + u] = 0.5f + 0.1f * u;
                }
            }
        }
        auto tex = open(file, "two" + std::to_string(shared) + ".ptx");
        ASSERT_TRUE(tex);
        auto bilinear = Filter::create(tex, {FilterType::Bilinear, false, 0});
        float out;
        // On face 0's right edge, half a texel from each side's centre: the mean of the two.
        bilinear->eval(&out, 0, 1, 0, 1.f, 0.375f, 1e-4f, 0, 0, 1e-4f);
        if (shared == Top) {
            // Edges run opposite ways: face 0's v = 0.375 meets the neighbour's top edge at
            // u = 0.375, its texel 1.
            EXPECT_NEAR(out, (0.2f + 0.6f) / 2, 1e-5f) << "top";
        } else {
            EXPECT_NEAR(out, 0.5f, 1e-5f) << "edge " << shared;
        }
        // Far from the edge nothing of the neighbour shows.
        auto box = Filter::create(tex, {FilterType::Box, false, 0});
        box->eval(&out, 0, 1, 0, 0.5f, 0.5f, 0.25f, 0, 0, 0.25f);
        EXPECT_NEAR(out, 0.2f, 1e-5f);
        // A black border on the other side pulls towards 0.
        bilinear->eval(&out, 0, 1, 0, 0.f, 0.375f, 1e-4f, 0, 0, 1e-4f);
        EXPECT_NEAR(out, 0.1f, 1e-5f);
    }
}

TEST(Filter, BorderModesDecideWhatLiesBeyondAnOpenEdge) {
    TestFile file;
    file.type = DataType::Float;
    file.faces = {ramp(2, 2, 0.f)};
    const std::vector<float>& t = file.faces[0].texels;
    struct Case {
        BorderMode mode;
        float expected;  // bilinear on the left edge of row 0: between texel 0 and the outside
    } cases[] = {{BorderMode::Clamp, t[0]},
                 {BorderMode::Black, t[0] / 2},
                 // As the reference library does: with no neighbour, a periodic border folds the
                 // weight onto the edge like clamp (the wrap applies to the lookup point only).
                 {BorderMode::Periodic, t[0]}};
    for (const Case& c : cases) {
        file.uBorder = file.vBorder = c.mode;
        auto tex = open(file, std::string("border") + toString(c.mode) + ".ptx");
        auto filter = Filter::create(tex, {FilterType::Bilinear, false, 0});
        float out;
        filter->eval(&out, 0, 1, 0, 0.f, 0.125f, 1e-4f, 0, 0, 1e-4f);
        EXPECT_NEAR(out, c.expected, 1e-5f) << toString(c.mode);
    }
}

TEST(Filter, WideFootprintsUseReductionsAndAverageTheFace) {
    TestFile file;
    file.type = DataType::Float;
    file.faces = {ramp(4, 4, 0.f)};
    float mean = 0;
    for (float x : file.faces[0].texels) {
        mean += x / 256;
    }
    for (bool stored : {true, false}) {  // stored reductions, or derived from level 0
        file.reductions = stored;
        auto tex = open(file, stored ? "stored.ptx" : "derived.ptx");
        EXPECT_EQ(tex->hasMipMaps(), stored);
        auto box = Filter::create(tex, {FilterType::Box, true, 0});
        float out;
        box->eval(&out, 0, 1, 0, 0.5f, 0.5f, 1.f, 0, 0, 1.f);
        EXPECT_NEAR(out, mean, 1e-5f);
    }
}

TEST(Filter, EveryFilterIsNormalisedAndChannelsOutsideGiveZero) {
    TestFile file;
    file.type = DataType::Float;
    file.nchan = 2;
    TestFace f = ramp(3, 3, 0.f);
    std::vector<float> two;
    for (float x : f.texels) {
        two.push_back(x);
        two.push_back(0.5f);  // a flat channel must stay flat under every kernel
    }
    f.texels = two;
    file.faces = {f};
    auto tex = open(file, "twochan.ptx");
    for (FilterType type : kAll) {
        auto filter = Filter::create(tex, {type, true, 1.f});
        float out[3] = {-1, -1, -1};
        filter->eval(out, 0, 3, 0, 0.3f, 0.7f, 0.2f, 0.05f, 0.05f, 0.3f, 1.5f, 0.01f);
        EXPECT_NEAR(out[1], 0.5f, 1e-5f) << toString(type);
        EXPECT_EQ(out[2], 0.f);
        filter->eval(out, 0, 2, 5, 0.3f, 0.7f, 0.1f, 0, 0, 0.1f);  // no such face
        EXPECT_EQ(out[0], 0.f);
    }
    EXPECT_FALSE(Filter::create(tex, {static_cast<FilterType>(8), true, 0}));
    EXPECT_FALSE(Filter::create(nullptr, {}));
}

TEST(Filter, TriangleTexelsAreFoundByTheirTriangle) {
    TestFile file;
    file.mesh = MeshType::Triangle;
    file.type = DataType::Float;
    TestFace f;
    f.info.ulog2 = f.info.vlog2 = 1;  // 2x2 storage: 3 upright texels and 1 inverted
    f.texels = {0.1f, 0.2f, 0.3f, 0.4f};
    file.faces = {f};
    auto tex = open(file, "tri.ptx");
    auto point = Filter::create(tex, {FilterType::Point, false, 0});
    struct {
        float u, v, expected;
    } cases[] = {{0.1f, 0.1f, 0.1f},   // upright cell (0,0)
                 {0.6f, 0.1f, 0.2f},   // upright cell (1,0)
                 {0.1f, 0.6f, 0.3f},   // upright cell (0,1)
                 {0.4f, 0.4f, 0.4f}};  // inverted triangle of cell (0,0), stored at (1,1)
    for (const auto& c : cases) {
        float out;
        point->eval(&out, 0, 1, 0, c.u, c.v, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(out, c.expected) << c.u << "," << c.v;
    }
    auto box = Filter::create(tex, {FilterType::Box, true, 0});
    float out;
    box->eval(&out, 0, 1, 0, 1.f / 3, 1.f / 3, 1.f, 0, 0, 1.f);
    EXPECT_NEAR(out, 0.25f, 0.05f);  // the whole triangle: about its mean
}

}  // namespace
}  // namespace Ptex

namespace Ptex {
namespace {

// Kernels wider than a coarse face reach two faces away; a point clamped onto the far edge of
// the last face reached must still end the walk round the neighbours.
TEST(Filter, WideKernelsAtTheCoarsestLevelEnd) {
    std::string error;
    auto tex = Cache::create(0)->get(
        std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/rmantex_text_cube.ptx", error);
    ASSERT_TRUE(tex) << error;
    for (int type = 1; type <= static_cast<int>(FilterType::Mitchell); ++type) {
        auto filter = Filter::create(tex, {static_cast<FilterType>(type), true, 0});
        for (int face = 0; face < tex->numFaces(); face += 5) {
            for (float u : {0.f, 0.65625f, 0.99f}) {
                for (float v : {0.f, 0.24609375f, 0.99f}) {
                    float out = -1;
                    filter->eval(&out, 0, 1, face, u, v, 1, 0, 0, 1);
                    EXPECT_TRUE(out >= 0.f && out <= 1.f) << out;
                }
            }
        }
    }
}

}  // namespace
}  // namespace Ptex

namespace Ptex {
namespace {

// Reductions made from a face with alpha weigh each texel's colour by its alpha and divide by
// the alpha once: a level derived from unmultiplied texels once divided twice and left [0, 1]
// data far above 1.
TEST(Filter, ReductionsOfAlphaDataAreAlphaWeightedAverages) {
    TestFile file;
    file.type = DataType::Half;
    file.nchan = 4;
    file.alpha = 3;
    file.tileLog2 = 3;
    TestFace f;
    f.info.ulog2 = f.info.vlog2 = 5;
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.f;
    };
    for (int i = 0; i < 32 * 32; ++i) {
        float a = 0.1f + 0.9f * next();
        f.texels.insert(f.texels.end(), {next(), next(), next(), a});
    }
    file.faces = {f};
    for (bool premultiply : {false, true}) {
        std::string error;
        auto tex = Cache::create(0, premultiply)
                       ->get(Testing::writeTemp("alpha_tiles.ptx", file.build()), error);
        ASSERT_TRUE(tex) << error;
        // A box half the face wide at the centre of a quadrant reads one texel of the 2x2 level.
        auto box = Filter::create(tex, {FilterType::Box, false, 0});
        float out[4];
        box->eval(out, 0, 4, 0, 0.25f, 0.25f, 0.5f, 0, 0, 0.5f);
        double sum[4] = {};
        for (int v = 0; v < 16; ++v) {
            for (int u = 0; u < 16; ++u) {
                std::vector<float> px(4);
                ASSERT_TRUE(tex->getPixel(0, u, v, px.data(), 0, 4));
                float a = px[3], colour = premultiply ? 1.f : a;  // getPixel as the cache keeps it
                for (int c = 0; c < 3; ++c) {
                    sum[c] += px[c] * colour;
                }
                sum[3] += a;
            }
        }
        for (int c = 0; c < 3; ++c) {
            float expected = static_cast<float>(premultiply ? sum[c] / 256 : sum[c] / sum[3]);
            EXPECT_NEAR(out[c], expected, 2e-3f)
                << "channel " << c << " premultiply " << premultiply;
        }
        EXPECT_NEAR(out[3], sum[3] / 256, 2e-3f);
    }
}

}  // namespace
}  // namespace Ptex
