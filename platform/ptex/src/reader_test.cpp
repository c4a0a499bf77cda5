// Files built byte by byte: every encoding and data type decodes exactly; damaged files give
// an error naming the file, never a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "ptex/cache.h"
#include "test_writer.h"

namespace Ptex {
namespace {

using Testing::TestFace;
using Testing::TestFile;

// Fills a face with a repeatable pattern, channels interleaved and u running fastest. Value i is
// (i * 37 + seed * 100) % 256 over 255, so seed 0.1 starts with 10, 47, 84. Since 37 is odd, 256
// values in a row are all different, which makes a texel read from the wrong place show up.
TestFace face(int ulog2, int vlog2, int nchan, float seed) {
    TestFace f;
    f.info.ulog2 = static_cast<int8_t>(ulog2);
    f.info.vlog2 = static_cast<int8_t>(vlog2);
    size_t n = (size_t{1} << ulog2) * (size_t{1} << vlog2) * nchan;
    for (size_t i = 0; i < n; ++i) {
        f.texels.push_back(static_cast<float>((i * 37 + static_cast<size_t>(seed * 100)) % 256) /
                           255.f);
    }
    return f;
}

// Keeps a resolution in the info but stores one value per channel, so its texels can't be indexed
// by u and v.
TestFace constantFace(int ulog2, int vlog2, std::vector<float> value) {
    TestFace f;
    f.info.ulog2 = static_cast<int8_t>(ulog2);
    f.info.vlog2 = static_cast<int8_t>(vlog2);
    f.info.flags = FaceInfo::Constant;
    f.texels = std::move(value);
    return f;
}

// Writes bytes to a temporary file and opens it; the result is null, with error filled in, when
// the reader refuses. The counter goes before name, so each call has its own file and messages
// hold a path ending in, say, 3cut.ptx, which tests match by its tail. Callers go on using the
// texture after the local cache is gone.
std::shared_ptr<Texture> open(const std::vector<uint8_t>& bytes, std::string& error,
                              const std::string& name = "t.ptx") {
    static int counter = 0;
    auto cache = Cache::create(0);
    return cache->get(Testing::writeTemp(std::to_string(++counter) + name, bytes), error);
}

// One run of the round trip; tileLog2 is -1 in the cases that aren't tiled.
struct EncodingCase {
    const char* name;
    DataType type;
    bool difference;
    int tileLog2;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, TexelsRoundTripExactly) {
    const EncodingCase& c = GetParam();
    TestFile file;
    file.type = c.type;
    file.nchan = 2;
    file.difference = c.difference;
    file.tileLog2 = c.tileLog2;
    // A constant face sits between two stored ones, so losing count of the data at face 1 would
    // spoil face 2. Face 0 has 16 * 8 * 2 = 256 values and so holds each multiple of 1/255 from 0
    // to 1 once.
    file.faces = {face(4, 3, 2, 0.1f), constantFace(2, 2, {64 / 255.f, 191 / 255.f}),
                  face(1, 2, 2, 0.7f)};
    std::string error;
    auto tex = open(file.build(), error);
    ASSERT_TRUE(tex) << error;
    ASSERT_EQ(tex->numFaces(), 3);
    EXPECT_EQ(tex->dataType(), c.type);
    float px[2];
    // Face 1 is left out because its texels hold just two values, too few for the index below; it
    // is checked after the loop.
    for (int f : {0, 2}) {
        const TestFace& tf = file.faces[f];
        for (int v = 0; v < tf.info.vres(); ++v) {
            for (int u = 0; u < tf.info.ures(); ++u) {
                ASSERT_TRUE(tex->getPixel(f, u, v, px, 0, 2, &error)) << error;
                // In face 0, 16 texels wide, u = 3 and v = 2 give (2 * 16 + 3) * 2 = 70.
                size_t i = (static_cast<size_t>(v) * tf.info.ures() + u) * 2;
                // The written values are multiples of 1/255: exact in every data type but half.
                float tol = c.type == DataType::Half ? 1e-3f : 1e-6f;
                // k / 255 equals k * 257 / 65535, so 16-bit texels need no wider tolerance than
                // 8-bit ones.
                ASSERT_NEAR(px[0], tf.texels[i], tol) << "face " << f << " " << u << "," << v;
                ASSERT_NEAR(px[1], tf.texels[i + 1], tol);
            }
        }
    }
    ASSERT_TRUE(tex->getPixel(1, 3, 3, px, 0, 2, &error)) << error;
    EXPECT_NEAR(px[0], 64 / 255.f, 1e-3f);
    EXPECT_NEAR(px[1], 191 / 255.f, 1e-3f);
    // Starting at channel 1 and asking for one channel puts the second channel in px[0]:
    // texels[1], which is 47 / 255.
    ASSERT_TRUE(tex->getPixel(0, 0, 0, px, 1, 1, &error));  // a channel subset
    EXPECT_NEAR(px[0], file.faces[0].texels[1], 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Encodings, EncodingTest,
                         ::testing::Values(EncodingCase{"uint8", DataType::UInt8, false, -1},
                                           EncodingCase{"uint8_diff", DataType::UInt8, true, -1},
                                           EncodingCase{"uint16_diff_tiled", DataType::UInt16, true,
                                                        2},
                                           EncodingCase{"half_tiled", DataType::Half, false, 1},
                                           EncodingCase{"float", DataType::Float, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderErrors, OutOfRangeRequestsAreRefused) {
    TestFile file;
    file.faces = {face(2, 2, 1, 0.f)};
    std::string error;
    auto tex = open(file.build(), error);
    ASSERT_TRUE(tex) << error;
    float px[4];
    // The file has one 4 x 4 face with one channel. Each request breaks a single limit and is
    // otherwise valid, so a missing check can't hide behind another.
    EXPECT_FALSE(tex->getPixel(1, 0, 0, px, 0, 1, &error));
    EXPECT_FALSE(tex->getPixel(0, 4, 0, px, 0, 1, &error));
    EXPECT_FALSE(tex->getPixel(0, 0, -1, px, 0, 1, &error));
    EXPECT_FALSE(tex->getPixel(0, 0, 0, px, 0, 2, &error));
    // Face info asked for past the last face must still be readable, and reports itself constant.
    EXPECT_TRUE(tex->faceInfo(7).isConstant());
}

TEST(ReaderErrors, TruncationOfEveryBlockIsAnError) {
    TestFile file;
    file.nchan = 3;
    file.reductions = true;
    file.faces = {face(3, 3, 3, 0.2f), face(2, 3, 3, 0.4f)};
    file.meta.push_back({"name", std::string("value")});
    std::vector<uint8_t> full = file.build();
    // build() records where each block starts, so it has to run before this loop.
    for (const auto& [block, start] : file.blocks) {
        // Cutting at start drops the block whole; one byte further leaves a stub of it.
        for (size_t cut : {start, start + 1}) {
            // A cut at the end would leave the file complete, and it would rightly open.
            if (cut >= full.size()) {
                continue;
            }
            SCOPED_TRACE(block + " cut at " + std::to_string(cut));
            std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(cut));
            std::string error;
            EXPECT_FALSE(open(bytes, error, "cut.ptx"));
            EXPECT_NE(error.find("cut.ptx: "), std::string::npos) << error;
        }
    }
}

// Overwrites bytes at offset in a copy of file.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t offset, const void* data,
                             size_t n) {
    // bytes is the function's own copy, so the caller's file stays good for the next patch. offset
    // + n must stay within its size.
    std::memcpy(bytes.data() + offset, data, n);
    return bytes;
}

TEST(ReaderErrors, LiesAboutSizesAreCaught) {
    TestFile file;
    file.faces = {face(3, 3, 1, 0.2f), face(2, 2, 1, 0.4f)};
    std::vector<uint8_t> good = file.build();
    // The largest signed 32-bit and 64-bit values: positive even when read as signed, and large
    // enough to overflow sums and products made from them.
    uint32_t hugeCount = 0x7fffffff, two = 2;
    uint64_t hugeSize = ~uint64_t{0} / 2;
    // Each row overwrites size bytes at offset. The channel count takes just two bytes of
    // hugeCount, which on a little-endian machine are 0xffff, or 65535.
    struct Lie {
        const char* what;
        size_t offset;
        const void* value;
        size_t size;
        const char* message;
    } lies[] = {
        {"magic", 0, "Ptey", 4, "not a Ptex file"},
        {"version", 4, &two, 4, "version"},
        {"face count", 24, &hugeCount, 4, "face info"},
        {"level data size", 48, &hugeSize, 8, "level"},
        {"channel count", 20, &hugeCount, 2, "constant data"},
        {"ext header size", 28, &hugeCount, 4, "extended header"},
    };
    for (const Lie& lie : lies) {
        SCOPED_TRACE(lie.what);
        std::string error;
        EXPECT_FALSE(open(patched(good, lie.offset, lie.value, lie.size), error));
        // Matching the message shows that the refusal was about the patched field and not about
        // something else.
        EXPECT_NE(error.find(lie.message), std::string::npos) << error;
    }
}

TEST(ReaderErrors, CorruptFaceDataFallsBackToTheAverage) {
    TestFile file;
    file.faces = {face(3, 3, 1, 0.2f), face(2, 2, 1, 0.4f)};
    std::vector<uint8_t> bytes = file.build();
    // Scramble the zipped data of the faces (past the level header) but keep sizes intact.
    size_t start = file.blocks["leveldata"] + 20;
    // Relies on the metadata block coming after the level data. XOR with a nonzero value changes
    // every byte in the range.
    for (size_t i = start; i < file.blocks["metadata"]; ++i) {
        bytes[i] ^= 0x5a;
    }
    std::string error;
    auto tex = open(bytes, error);
    // Both outcomes are accepted: the damage may already stop the file from opening, and then
    // there is no texel to ask for.
    if (!tex) {
        SUCCEED() << "rejected at open: " << error;
        return;
    }
    // Starts below zero so that the last check proves getPixel wrote a fallback value even though
    // it returned false.
    float px = -1;
    EXPECT_FALSE(tex->getPixel(1, 0, 0, &px, 0, 1, &error));
    EXPECT_NE(error.find("face"), std::string::npos) << error;
    EXPECT_GE(px, 0.f);
}

TEST(ReaderErrors, FaceClaimingAHugeResolutionIsRefusedWithoutAllocating) {
    TestFile file;
    file.faces = {face(1, 1, 1, 0.2f)};
    std::vector<uint8_t> bytes = file.build();
    // Rewrite face info: 2^15 x 2^15 texels claimed for a few zipped bytes.
    std::vector<uint8_t> info = {15, 15, 0, 0};
    // Four neighbour ids of -1, for no neighbour, bring the record to 4 + 16 = 20 bytes.
    for (int i = 0; i < 4; ++i) {
        int32_t n = -1;
        info.insert(info.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
    }
    // The new block may differ in length from the old one, so the file is spliced: all before the
    // face info, the new block, then all from the constant data on.
    auto zipped = Testing::zip(info);
    size_t fiStart = file.blocks["faceinfo"], fiEnd = file.blocks["constdata"];
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<long>(fiStart));
    out.insert(out.end(), zipped.begin(), zipped.end());
    out.insert(out.end(), bytes.begin() + static_cast<long>(fiEnd), bytes.end());
    // The header must carry the new length, or the blocks that follow would be looked for in the
    // wrong place.
    uint32_t zsize = static_cast<uint32_t>(zipped.size());
    std::memcpy(out.data() + 32, &zsize, 4);  // faceinfosize
    std::string error;
    auto tex = open(out, error);
    // Opening has to succeed here: the claim is refused only when a texel is asked for.
    ASSERT_TRUE(tex) << error;
    float px;
    // 1000 lies inside the claimed 32768 x 32768, so the range check can't be what refuses it.
    EXPECT_FALSE(tex->getPixel(0, 1000, 1000, &px, 0, 1, &error));
    EXPECT_NE(error.find("impossible"), std::string::npos) << error;
}

TEST(ReaderMeta, EntriesOfEveryType) {
    TestFile file;
    file.faces = {face(1, 1, 1, 0.f)};
    // Several values need the width of their type: -300 doesn't fit 8 bits, 1 << 20 doesn't fit
    // 16, and 1e100 doesn't fit a float. The negative ones would expose a lost sign.
    file.meta = {{"s", std::string("text")},          {"i8", std::vector<int8_t>{-1, 2}},
                 {"i16", std::vector<int16_t>{-300}}, {"i32", std::vector<int32_t>{1 << 20, -7}},
                 {"f", std::vector<float>{0.5f}},     {"d", std::vector<double>{1e100, -2}}};
    std::string error;
    auto tex = open(file.build(), error);
    ASSERT_TRUE(tex) << error;
    const MetaData& m = tex->metaData();
    ASSERT_EQ(m.size(), 6);
    // Entries must come back in the order they were written. Comparing the variants checks the
    // stored type as well as the contents.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.entry(i).key, file.meta[i].key);
        EXPECT_EQ(m.entry(i).value, file.meta[i].value);
    }
}

// Edit blocks after the data: a face replaced whole (data, then a constant) and meta entries
// set over the stored ones; the texture reads as edited.
TEST(ReaderEdits, FaceAndMetaEditsReplaceWhatTheFileStored) {
    TestFile file;
    file.nchan = 2;
    file.faces = {face(2, 2, 2, 0.1f), face(1, 1, 2, 0.2f), face(1, 1, 2, 0.3f)};
    file.meta = {{"kept", std::string("old")}, {"changed", std::vector<int32_t>{1}}};
    // Face 1 grows from 2 x 2 to 8 x 4, so its edit has to replace the resolution along with the
    // texels; face 2 turns from stored texels into a constant.
    file.faceEdits = {{1, face(3, 2, 2, 0.9f)}, {2, constantFace(0, 0, {0.25f, 0.75f})}};
    file.metaEdits = {{"changed", std::vector<int32_t>{2, 3}}, {"added", std::vector<float>{4}}};
    std::string error;
    auto tex = open(file.build(), error);
    ASSERT_TRUE(tex) << error;
    EXPECT_TRUE(tex->hasEdits());
    EXPECT_EQ(tex->faceInfo(1).ures(), 8);
    EXPECT_TRUE(tex->faceInfo(1).hasEdits());
    float px[2];
    const TestFace& edited = file.faceEdits[0].replacement;
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 8; ++u) {
            ASSERT_TRUE(tex->getPixel(1, u, v, px, 0, 2, &error)) << error;
            EXPECT_NEAR(px[0], edited.texels[(v * 8 + u) * 2], 1e-6f);
        }
    }
    EXPECT_TRUE(tex->faceInfo(2).isConstant());
    ASSERT_TRUE(tex->getPixel(2, 0, 0, px, 0, 2, &error)) << error;
    // 0.25 is not a multiple of 1/255: the nearest, 64 / 255, is about 0.001 away, hence the wider
    // tolerance.
    EXPECT_NEAR(px[0], 0.25f, 2e-3f);
    EXPECT_NEAR(px[1], 0.75f, 2e-3f);
    // Face 0 has no edit and must read as first stored: (3 * 4 + 3) * 2 = 30.
    ASSERT_TRUE(tex->getPixel(0, 3, 3, px, 0, 2, &error)) << error;
    EXPECT_NEAR(px[0], file.faces[0].texels[30], 1e-6f);
    const MetaData& m = tex->metaData();
    // Two stored entries and two edits make three, because "changed" is replaced and not added
    // again.
    EXPECT_EQ(m.size(), 3);
    ASSERT_NE(m.find("kept"), nullptr);
    ASSERT_NE(m.find("changed"), nullptr);
    EXPECT_EQ(m.find("changed")->value, MetaEntry::Value(std::vector<int32_t>{2, 3}));
    ASSERT_NE(m.find("added"), nullptr);

    // Edits cut short or naming a face past the file are refused.
    std::vector<uint8_t> bytes = file.build();
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    EXPECT_FALSE(open(cut, error));
    // The file has faces 0 to 2. Building again writes the edit with the bad id.
    file.faceEdits[0].face = 7;
    EXPECT_FALSE(open(file.build(), error));
    EXPECT_NE(error.find("face edit names face 7 out of range"), std::string::npos) << error;
}

TEST(ReaderFiles, MissingAndForeignFilesGiveOneError) {
    auto cache = Cache::create(0);
    std::string error;
    // Goes to the cache directly, since open() would create the file first.
    EXPECT_FALSE(cache->get("/nonexistent/x.ptx", error));
    EXPECT_NE(error.find("/nonexistent/x.ptx: cannot open"), std::string::npos) << error;
    // Five bytes are also too short for a header, yet the message must say that this is no Ptex
    // file.
    EXPECT_FALSE(open({'h', 'e', 'l', 'l', 'o'}, error, "hello.ptx"));
    EXPECT_NE(error.find("hello.ptx: not a Ptex file"), std::string::npos) << error;
}

}  // namespace
}  // namespace Ptex
