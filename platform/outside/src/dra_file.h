// Reading one record of a hair data file (the format is the host's, host/hair_fur.h). A file cut
// short, or whose counts promise more than it holds, gives no record and says why.
#pragma once

#include <string>
#include <vector>

#include <host/point3.h>

namespace hairprims {

struct DraRecord {
    int points = 0;  // per strand
    float radius = 0;
    std::vector<Point3> positions;  // strand after strand
    int strands() const { return points > 0 ? int(positions.size()) / points : 0; }
};

bool readDraRecord(const std::string& path, unsigned index, DraRecord& out, std::string& why);

}  // namespace hairprims
