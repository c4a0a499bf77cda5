/*
 * Walks a hair data file from its first record to the wanted one, as each record's size is known
 * only from its own counts. The whole file is loaded first, and a cursor hands out header, counts
 * and points in file order, refusing reads past the end. Earlier records have their counts checked
 * and their points skipped; later ones are not looked at. A refusal leaves the output record empty
 * and a reason in the string, which success does not touch.
 */
#include "dra_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hairprims {

namespace {

class Reader {
  public:
    explicit Reader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    bool word(std::uint32_t& v) { return take(&v, 4); }
    bool real(float& v) { return take(&v, 4); }
    std::size_t left() const { return bytes_.size() - at_; }
    bool skip(std::uint64_t n) {
        if (n > left())
            return false;
        at_ += std::size_t(n);
        return true;
    }
    // A refused read moves nothing and leaves the target as it was, so the cursor never passes the
    // end and left() cannot wrap below zero.
    bool take(void* out, std::size_t n) {
        if (n > left())
            return false;
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }

  private:
    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

bool readDraRecord(const std::string& path, unsigned index, DraRecord& out, std::string& why) {
    out = DraRecord();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    Reader r(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
    char magic[4];
    std::uint32_t version = 0, records = 0;
    if (!r.take(magic, 4) || std::memcmp(magic, "LDRA", 4) != 0) {
        why = "is not a hair data file";
        return false;
    }
    if (!r.word(version) || version != 1) {
        why = "has an unknown version";
        return false;
    }
    if (!r.word(records) || index >= records) {
        why = "has no record " + std::to_string(index);
        return false;
    }
    for (unsigned i = 0; i <= index; ++i) {
        std::uint32_t strands = 0, points = 0;
        float radius = 0;
        if (!r.word(strands) || !r.word(points) || !r.real(radius)) {
            why = "is cut short in record " + std::to_string(i);
            return false;
        }
        // Twelve bytes is one point of three floats: 2 strands of 3 points take 72. A record
        // without strands passes, but a strand needs two points.
        const std::uint64_t bytes = std::uint64_t(strands) * points * 12;
        if (bytes > r.left() || (strands > 0 && points < 2)) {
            why = "promises more strands in record " + std::to_string(i) + " than it holds";
            return false;
        }
        if (i < index) {
            r.skip(bytes);
            continue;
        }
        out.points = int(points);
        out.radius = std::isfinite(radius) && radius > 0 ? radius : 0.1f;
        out.positions.resize(std::size_t(strands) * points);
        // Each read fills x, y and z together. One bad coordinate drops the points already stored
        // too.
        for (Point3& p : out.positions) {
            r.take(&p.x, 12);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                why = "holds a point that is not a number";
                out = DraRecord();
                return false;
            }
        }
    }
    return true;
}

}  // namespace hairprims
