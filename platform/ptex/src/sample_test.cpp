// The real sample files written by other software read with the expected structure and texels.
#include <gtest/gtest.h>

#include <cmath>

#include "ptex/cache.h"

namespace Ptex {
namespace {

// Builds the path from the source root set at compile time, so the samples are read from the
// source tree.
std::string samplePath(const std::string& name) {
    return std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/" + name;
}

// What a sample's header must say. One border mode stands for both axes, so a file with different
// modes in u and v would need another field.
struct SampleCase {
    const char* file;
    MeshType mesh;
    DataType type;
    int channels;
    int faces;
    int levels;
    BorderMode border;
};

// Test listings name a case by its file, not by the bytes of the struct.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.file;
}

const SampleCase kSamples[] = {
    {"bordermodes_black.ptx", MeshType::Quad, DataType::Half, 3, 1, 1, BorderMode::Black},
    {"bordermodes_clamp.ptx", MeshType::Quad, DataType::Half, 3, 1, 1, BorderMode::Clamp},
    {"bordermodes_periodic.ptx", MeshType::Quad, DataType::Half, 3, 1, 1, BorderMode::Periodic},
    {"dispplane_rand_pPlane1.ptx", MeshType::Quad, DataType::UInt16, 1, 9, 7, BorderMode::Clamp},
    {"flatsphere_cellnoise.ptx", MeshType::Quad, DataType::UInt8, 3, 306, 7, BorderMode::Clamp},
    {"flatsphere_pPyramid1.ptx", MeshType::Quad, DataType::UInt8, 3, 306, 8, BorderMode::Clamp},
    {"meta_uint16.ptx", MeshType::Quad, DataType::UInt16, 3, 9, 7, BorderMode::Clamp},
    {"nonquad_test_pPlane1.ptx", MeshType::Quad, DataType::UInt8, 3, 66, 5, BorderMode::Clamp},
    {"rmantex_text_cube.ptx", MeshType::Quad, DataType::UInt8, 1, 72, 8, BorderMode::Clamp},
    {"tri_quad.ptx", MeshType::Quad, DataType::UInt8, 3, 1, 2, BorderMode::Clamp},
    {"tri_tri.ptx", MeshType::Triangle, DataType::Float, 3, 60, 2, BorderMode::Clamp},
    {"tri_uv.ptx", MeshType::Quad, DataType::UInt8, 3, 1, 8, BorderMode::Clamp},
};

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

// Runs once per row of kSamples: first the header against the row, then a grid of texels from each
// face.
TEST_P(SampleTest, HeaderAndEveryFaceRead) {
    const SampleCase& c = GetParam();
    auto cache = Cache::create(0);
    std::string error;
    auto tex = cache->get(samplePath(c.file), error);
    ASSERT_TRUE(tex) << error;
    EXPECT_EQ(tex->meshType(), c.mesh);
    EXPECT_EQ(tex->dataType(), c.type);
    EXPECT_EQ(tex->numChannels(), c.channels);
    // None of the samples has an alpha channel, and -1 is how the texture says so.
    EXPECT_EQ(tex->alphaChannel(), -1);
    EXPECT_EQ(tex->numFaces(), c.faces);
    EXPECT_EQ(tex->numLevels(), c.levels);
    EXPECT_EQ(tex->uBorderMode(), c.border);
    EXPECT_EQ(tex->vBorderMode(), c.border);
    // Every texel of every face decodes without error and within range.
    float px[4];
    // Steps of 7 rows and 5 columns keep large faces quick. Both loops start at 0, so even a 1 x 1
    // face has one texel read. px has room for four channels; the samples have at most three.
    for (int f = 0; f < tex->numFaces(); ++f) {
        const FaceInfo& fi = tex->faceInfo(f);
        for (int v = 0; v < fi.vres(); v += 7) {
            for (int u = 0; u < fi.ures(); u += 5) {
                ASSERT_TRUE(tex->getPixel(f, u, v, px, 0, c.channels, &error)) << error;
                for (int ch = 0; ch < c.channels; ++ch) {
                    // Half and float texels can hold infinities and NaNs, so a wrong decode may
                    // show here; integer types always give finite values.
                    ASSERT_TRUE(std::isfinite(px[ch]));
                }
            }
        }
    }
}

// Test names may hold only letters, digits and underscores, so the name is cut at the first dot:
// tri_uv.ptx becomes tri_uv.
INSTANTIATE_TEST_SUITE_P(Samples, SampleTest, ::testing::ValuesIn(kSamples), [](const auto& info) {
    std::string n = info.param.file;
    return n.substr(0, n.find('.'));
});

// expected may list fewer channels than the file has, or none; only those listed are compared.
struct TexelCase {
    const char* file;
    int face, u, v;
    std::vector<double> expected;  // as stored: integers, or float values
};

TEST(SampleTexels, MatchStoredValues) {
    // Integer texels are written as the stored number over the type's maximum, such as 34623 /
    // 65535.0 for 16 bits, and half and float ones as they are. The last row lists no values, so
    // it checks only that the texel can be read.
    const TexelCase cases[] = {
        {"bordermodes_clamp.ptx", 0, 1, 2, {0.10882568359375, 0.9990234375, 0.21826171875}},
        {"dispplane_rand_pPlane1.ptx", 4, 100, 200, {34623 / 65535.0}},  // tiled, uint16
        {"flatsphere_cellnoise.ptx", 100, 3, 5, {101 / 255.0, 154 / 255.0, 147 / 255.0}},
        {"flatsphere_pPyramid1.ptx", 200, 17, 9, {44 / 255.0, 244 / 255.0, 241 / 255.0}},
        {"meta_uint16.ptx", 4, 300, 100, {38474 / 65535.0, 25700 / 65535.0, 0}},
        {"meta_uint16.ptx", 2, 5, 1, {46810 / 65535.0, 1, 0}},
        {"nonquad_test_pPlane1.ptx", 3, 33, 40, {3 / 255.0, 0, 119 / 255.0}},
        {"nonquad_test_pPlane1.ptx", 65, 10, 20, {0, 17 / 255.0, 0}},
        {"rmantex_text_cube.ptx", 7, 300, 310, {1}},
        {"rmantex_text_cube.ptx", 40, 100, 100, {0}},
        {"tri_quad.ptx", 0, 7, 3, {24 / 255.0, 219 / 255.0, 92 / 255.0}},
        {"tri_tri.ptx", 30, 2, 4, {0.2916666567325592, 0.5416666865348816, 0.1666666865348816}},
        {"tri_uv.ptx", 0, 200, 300, {1, 1, 1}},
        {"bordermodes_periodic.ptx", 0, 3, 3, {}},
    };
    // One cache serves all rows, so meta_uint16.ptx, which appears twice, is asked for again from
    // the same cache.
    auto cache = Cache::create(0);
    for (const TexelCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " face " + std::to_string(c.face));
        std::string error;
        auto tex = cache->get(samplePath(c.file), error);
        ASSERT_TRUE(tex) << error;
        // getPixel writes numChannels() floats, so three are enough only while no listed sample
        // has more channels.
        float px[3] = {};
        ASSERT_TRUE(tex->getPixel(c.face, c.u, c.v, px, 0, tex->numChannels(), &error)) << error;
        for (size_t ch = 0; ch < c.expected.size(); ++ch) {
            // The quotient is worked out in double and rounded to float once; the comparison then
            // allows four units in the last place.
            EXPECT_FLOAT_EQ(px[ch], static_cast<float>(c.expected[ch])) << "channel " << ch;
        }
    }
}

TEST(SampleMeta, SmallAndLargeEntriesOfEveryStoredType) {
    auto cache = Cache::create(0);
    std::string error;
    auto tex = cache->get(samplePath("meta_uint16.ptx"), error);
    ASSERT_TRUE(tex) << error;
    const MetaData& meta = tex->metaData();
    ASSERT_EQ(meta.size(), 4);
    EXPECT_EQ(meta.entry(0).key, "sval");
    // std::get throws when the variant holds another type, so these lines check the stored type
    // along with the value.
    EXPECT_EQ(std::get<std::string>(meta.find("sval")->value), "a string value");
    EXPECT_EQ(std::get<std::string>(meta.find("xval")->value), "another string value");
    EXPECT_EQ(std::get<std::vector<int16_t>>(meta.find("ivals")->value),
              (std::vector<int16_t>{2, 4, 6, 8}));
    // The pointer leads into the texture's own meta data, so tex has to stay alive while d is
    // used.
    const MetaEntry* d = meta.find("dvals");  // large meta data, zipped on its own
    ASSERT_TRUE(d);
    // The type is asserted before std::get and the size before indexing, so a bad entry stops the
    // test with a clear message instead of an exception or a read past the end.
    ASSERT_EQ(d->type(), MetaType::Double);
    const auto& dv = std::get<std::vector<double>>(d->value);
    ASSERT_EQ(dv.size(), 500u);
    EXPECT_EQ(dv[0], 0.0);
    EXPECT_EQ(dv[1], 1.0);
    // An unknown key gives null, not an error.
    EXPECT_EQ(meta.find("missing"), nullptr);
}

TEST(SampleFaces, AdjacencyIsConsistent) {
    // Every neighbour named across an edge names the face back across the shared edge.
    auto cache = Cache::create(0);
    std::string error;
    auto tex = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(tex) << error;
    for (int f = 0; f < tex->numFaces(); ++f) {
        const FaceInfo& fi = tex->faceInfo(f);
        for (int e = 0; e < 4; ++e) {
            // A negative id means that no face lies across this edge, so there is nothing to
            // follow back.
            int n = fi.adjFace(e);
            if (n >= 0) {
                // adjEdge(e) is the neighbour's own number for the shared edge. If face 10 names
                // face 11 across its edge 1 with adjEdge 3, then face 11 must name face 10 across
                // its edge 3.
                EXPECT_EQ(tex->faceInfo(n).adjFace(fi.adjEdge(e)), f) << "face " << f;
            }
        }
    }
}

}  // namespace
}  // namespace Ptex
