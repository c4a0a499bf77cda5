// Test-only writer of small Ptex files, so tests can build exactly the faces they need.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ptex/meta_data.h"
#include "ptex/types.h"

namespace Ptex::Testing {

struct TestFace {
    FaceInfo info;
    std::vector<float> texels;  // interleaved channels, v-major; one pixel for constant faces
};

struct TestFile {
    MeshType mesh = MeshType::Quad;
    DataType type = DataType::UInt8;
    int nchan = 1;
    int alpha = -1;
    BorderMode uBorder = BorderMode::Clamp;
    BorderMode vBorder = BorderMode::Clamp;
    bool difference = false;  // integer data stored differenced
    int tileLog2 = -1;        // faces larger than this are stored in square tiles
    bool reductions = false;  // store every reduction level (quads)
    std::vector<TestFace> faces;
    std::vector<MetaEntry> meta;
    // Edit blocks after the file's data: faces replaced whole, meta data entries set.
    struct FaceEdit {
        int face;
        TestFace replacement;
    };
    std::vector<FaceEdit> faceEdits;
    std::vector<MetaEntry> metaEdits;

    std::vector<uint8_t> build() const;
    // Where each block starts in the last build(): "header", "faceinfo", "constdata",
    // "levelinfo", "leveldata", "metadata", "edits", "end".
    mutable std::map<std::string, size_t> blocks;
};

std::vector<uint8_t> zip(const std::vector<uint8_t>& raw);
// Writes bytes to a fresh file under the test's temporary directory and returns its path.
std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace Ptex::Testing
