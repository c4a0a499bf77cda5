// Filtered lookups compared with the answers the reference Ptex library gave for them
// (testdata/reference_lookups.txt says the command that recorded them): random footprints,
// rotated and anisotropic, every filter, widths up to the whole face, near edges and corners,
// lerp on and off, premultiplication on and off, on every sample and on files made to reach
// what the samples do not.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "comparison_files.h"
#include "ptex/cache.h"
#include "ptex/filter.h"

namespace Ptex {
namespace {

const std::string kData = std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/";

FilterType filterNamed(const std::string& name) {
    for (int i = 0; i < 8; ++i) {
        if (name == toString(static_cast<FilterType>(i))) {
            return static_cast<FilterType>(i);
        }
    }
    ADD_FAILURE() << "unknown filter " << name;
    return FilterType::Box;
}

// Runs every lookup of a recorded table (files named relative to dir) and compares each
// channel with the reference's answer; returns the number of rows per file.
std::map<std::string, int> checkRecorded(const std::string& table, const std::string& dir) {
    std::map<std::string, int> rowsPerFile;
    std::ifstream in(kData + table);
    EXPECT_TRUE(in) << table;
    std::shared_ptr<Cache> caches[2] = {Cache::create(0, false), Cache::create(0, true)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream row(line);
        std::string file, filter;
        int face, lerp, premultiply;
        float u, v, uw1, vw1, uw2, vw2, width, blur;
        row >> file >> face >> u >> v >> uw1 >> vw1 >> uw2 >> vw2 >> filter >> width >> blur >>
            lerp >> premultiply;
        EXPECT_TRUE(row) << line;
        std::string error;
        auto tex = caches[premultiply != 0]->get(dir + file, error);
        if (!tex) {
            ADD_FAILURE() << error;
            break;
        }
        auto f = Filter::create(tex, {filterNamed(filter), lerp != 0, 0.f});
        std::vector<float> ours(static_cast<size_t>(tex->numChannels()));
        f->eval(ours.data(), 0, tex->numChannels(), face, u, v, uw1, vw1, uw2, vw2, width, blur);
        // Without premultiplication the reference hands out stored reductions premultiplied,
        // so its colours darken with the level; ours stay unmultiplied at every level, and
        // only alpha itself is compared.
        bool colourDiffers = tex->alphaChannel() >= 0 && premultiply == 0;
        for (int c = 0; c < tex->numChannels(); ++c) {
            float theirs;
            row >> theirs;
            if (!colourDiffers || c == tex->alphaChannel()) {
                EXPECT_NEAR(ours[static_cast<size_t>(c)], theirs, 0.005f) << line;
            }
        }
        ++rowsPerFile[file];
    }
    return rowsPerFile;
}

TEST(Reference, RecordedLookupsAgreeWithinHalfAPercent) {
    EXPECT_GE(checkRecorded("reference_lookups.txt", kData).size(), 11u);
}

// Made files: triangles round vertices of valence 3 to 6 beside coarser and finer
// neighbours, quads round valence 5 and 6 with rotated neighbours, tiled half-float RGBA
// with stored reductions, 16-bit quads with constant faces and black borders.
TEST(Reference, RecordedLookupsOnMadeFilesAgreeWithinHalfAPercent) {
    std::string dir;
    for (const auto& [name, file] : Testing::comparisonFiles()) {
        std::string path = Testing::writeTemp(name, file.build());
        dir = path.substr(0, path.size() - name.size());
    }
    EXPECT_EQ(checkRecorded("reference_generated.txt", dir).size(),
              Testing::comparisonFiles().size());
}

}  // namespace
}  // namespace Ptex
