// Filtered lookups compared with the answers the reference Ptex library gave for them
// (testdata/reference_lookups.txt says the command that recorded them): random footprints,
// rotated and anisotropic, every filter, widths up to the whole face, near edges and corners,
// lerp on and off, premultiplication on and off, on every quad sample.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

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

TEST(Reference, RecordedLookupsAgreeWithinHalfAPercent) {
    std::ifstream in(kData + "reference_lookups.txt");
    ASSERT_TRUE(in) << "reference_lookups.txt";
    std::shared_ptr<Cache> caches[2] = {Cache::create(0, false), Cache::create(0, true)};
    std::map<std::string, int> rowsPerFile;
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
        ASSERT_TRUE(row) << line;
        std::string error;
        auto tex = caches[premultiply != 0]->get(kData + file, error);
        ASSERT_TRUE(tex) << error;
        auto f = Filter::create(tex, {filterNamed(filter), lerp != 0, 0.f});
        std::vector<float> ours(static_cast<size_t>(tex->numChannels()));
        f->eval(ours.data(), 0, tex->numChannels(), face, u, v, uw1, vw1, uw2, vw2, width, blur);
        for (float& x : ours) {
            float theirs;
            row >> theirs;
            EXPECT_NEAR(x, theirs, 0.005f) << line;
        }
        ++rowsPerFile[file];
    }
    EXPECT_GE(rowsPerFile.size(), 11u);
}

}  // namespace
}  // namespace Ptex
