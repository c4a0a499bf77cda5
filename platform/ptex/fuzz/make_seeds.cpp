// Writes the hand-made part of the Ptex fuzz target's seed corpus (platform/ptex/fuzz/corpus):
// small files that reach what the sample files don't, face and meta data edits, tiles,
// differenced and half data, triangles and constant faces. Usage: ptex_fuzz_seeds OUT_DIR
#include <fstream>
#include <iostream>
#include <string>

#include "test_writer.h"

namespace {

using Ptex::Testing::TestFace;
using Ptex::Testing::TestFile;

// Makes a face with repeatable texels. A constant face stores a single pixel whatever its
// resolution, with 0.25 times the channel index in each channel, and ignores seed.
TestFace face(int ulog2, int vlog2, int nchan, int seed, bool constant = false) {
    TestFace f;
    f.info.ulog2 = static_cast<int8_t>(ulog2);
    f.info.vlog2 = static_cast<int8_t>(vlog2);
    if (constant) {
        f.info.flags = Ptex::FaceInfo::Constant;
        for (int c = 0; c < nchan; ++c) {
            f.texels.push_back(0.25f * c);
        }
        return f;
    }
    std::size_t n = (std::size_t{1} << ulog2) * (std::size_t{1} << vlog2) * nchan;
    for (std::size_t i = 0; i < n; ++i) {
        // Each value is a whole number of 255ths; seed 1 begins 11/255, 48/255.
        f.texels.push_back(static_cast<float>((i * 37 + seed * 11) % 256) / 255.f);
    }
    return f;
}

void write(const std::string& dir, const std::string& name, const TestFile& file) {
    std::vector<uint8_t> bytes = file.build();
    // Binary mode stops newline translation from altering the bytes. The temporary stream closes
    // at the end of the statement, and dir must already exist because ofstream creates no folders.
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ptex_fuzz_seeds OUT_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    TestFile edits;
    edits.nchan = 3;
    // The channel count given to face must match the file's nchan, as it sets how many values each
    // texel gets.
    edits.faces = {face(2, 2, 3, 1), face(1, 2, 3, 2), face(1, 1, 3, 3)};
    edits.meta = {{"name", std::string("seed")}, {"ints", std::vector<int32_t>{1, 2}}};
    // Face 1 grows from 2x4 to 8x4 texels, and face 2 shrinks from 2x2 to a constant 1x1.
    edits.faceEdits = {{1, face(3, 2, 3, 9)}, {2, face(0, 0, 3, 0, true)}};
    // Faces 0 and 1 share an edge, so filters cross from an unedited face into an edited one.
    edits.faces[0].info.adjFaces[1] = 1;
    // Each edge has two bits: 3 << 2 says that across edge 1 (right) lies the neighbour's edge 3
    // (left). Face 1 mirrors this with 1 << 6.
    edits.faces[0].info.adjEdges = 3 << 2;
    edits.faces[1].info.adjFaces[3] = 0;
    edits.faces[1].info.adjEdges = 1 << 6;
    // The replacement carries its own face info, so the link to face 0 is repeated or the edited
    // face would have no neighbour.
    edits.faceEdits[0].replacement.info.adjFaces[3] = 0;
    edits.faceEdits[0].replacement.info.adjEdges = 1 << 6;
    // One edit reuses the key "ints" and the other brings a new key, covering both replacement and
    // addition.
    edits.metaEdits = {{"ints", std::vector<int32_t>{3}}, {"scale", std::vector<double>{0.5}}};
    write(dir, "edits.ptx", edits);

    TestFile meta;
    meta.type = Ptex::DataType::UInt16;
    meta.faces = {face(1, 1, 1, 4)};
    // Holds one entry for each of the six meta value types, with negative numbers and a double too
    // large for a float.
    meta.meta = {{"s", std::string("text")},          {"i8", std::vector<int8_t>{-1, 2}},
                 {"i16", std::vector<int16_t>{-300}}, {"i32", std::vector<int32_t>{1 << 20}},
                 {"f", std::vector<float>{0.5f}},     {"d", std::vector<double>{1e100, -2}}};
    write(dir, "meta.ptx", meta);

    TestFile tiled;
    tiled.type = Ptex::DataType::UInt16;
    tiled.nchan = 2;
    tiled.difference = true;
    tiled.tileLog2 = 2;
    tiled.reductions = true;
    tiled.faces = {face(4, 3, 2, 5), face(3, 3, 2, 6), face(2, 2, 2, 0, true)};
    // The edit also changes the resolution, taking face 0 from 16x8 texels to 4x4.
    tiled.faceEdits = {{0, face(2, 2, 2, 7)}};
    write(dir, "tiled_diff_edits.ptx", tiled);

    TestFile half;
    half.type = Ptex::DataType::Half;
    half.nchan = 4;
    half.alpha = 3;
    half.faces = {face(2, 1, 4, 8), face(1, 1, 4, 9)};
    write(dir, "half_alpha.ptx", half);

    TestFile tri;
    tri.mesh = Ptex::MeshType::Triangle;
    tri.type = Ptex::DataType::Float;
    tri.faces = {face(2, 2, 1, 10), face(2, 2, 1, 11), face(1, 1, 1, 0, true)};
    // This file has no base meta data, so the edit supplies its only entry.
    tri.metaEdits = {{"tri", std::string("edited")}};
    write(dir, "triangles_float.ptx", tri);
    return 0;
}
