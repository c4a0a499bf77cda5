// Small Ptex files made to compare the filters with the reference library where the sample
// files do not reach: mixed resolutions, vertices of valence 3 to 6, alpha with stored
// reductions in tiles, constant faces, black borders. The comparison tool writes them; the
// filter tests make the same files again and check the answers recorded for them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "test_writer.h"

namespace Ptex::Testing {

// (file name, contents), always the same for the same build of the writer.
std::vector<std::pair<std::string, TestFile>> comparisonFiles();

// Sets each face's neighbours from its corners, given counter-clockwise (edge e runs from
// corner e to corner e + 1); faces sharing an edge name it in opposite directions.
void connectFaces(std::vector<TestFace>& faces, const std::vector<std::vector<int>>& corners);

}  // namespace Ptex::Testing
