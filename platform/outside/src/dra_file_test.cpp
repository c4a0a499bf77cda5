// The hair primitives library's reading of a hair data file: records found by index, and files
// cut short or lying about their counts refused with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dra_file.h"

namespace {

namespace fs = std::filesystem;

void put(std::vector<unsigned char>& b, const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
}
// Writes the number in the machine's own byte order, which is how the reader copies it back.
void word(std::vector<unsigned char>& b, std::uint32_t v) {
    put(b, &v, 4);
}

// Two records: 1 strand of 2 points, then 2 strands of 3 points.
std::vector<unsigned char> goodFile() {
    std::vector<unsigned char> b;
    put(b, "LDRA", 4);
    word(b, 1);
    word(b, 2);
    const float r = 0.5f;
    word(b, 1);
    word(b, 2);
    put(b, &r, 4);
    for (int i = 0; i < 6; ++i) {
        const float v = float(i);
        put(b, &v, 4);
    }
    word(b, 2);
    word(b, 3);
    put(b, &r, 4);
    // Counting from 10 keeps these points apart from record 0's, which hold 0 to 5, so a read that
    // lands in the wrong record shows up in the first point.
    for (int i = 0; i < 18; ++i) {
        const float v = 10.0f + float(i);
        put(b, &v, 4);
    }
    return b;
}

TEST(DraFile, RecordsAreFoundByIndexAndBadFilesRefusedWithTheReason) {
    const fs::path path =
        fs::temp_directory_path() / ("dra_file_test_" + std::to_string(getpid()) + ".dra");
    // The stream is a temporary, so the file is flushed and closed before the reader opens it.
    auto write = [&](const std::vector<unsigned char>& b) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    hairprims::DraRecord rec;
    std::string why;
    write(goodFile());
    ASSERT_TRUE(hairprims::readDraRecord(path.string(), 1, rec, why)) << why;
    EXPECT_EQ(rec.strands(), 2);
    EXPECT_EQ(rec.points, 3);
    EXPECT_EQ(rec.positions[0], Point3(10, 11, 12));
    ASSERT_TRUE(hairprims::readDraRecord(path.string(), 0, rec, why)) << why;
    EXPECT_EQ(rec.strands(), 1);

    std::vector<unsigned char> cut = goodFile();
    // Record 1 needs 72 bytes of points and now has 67, while record 0 is still whole.
    cut.resize(cut.size() - 5);
    std::vector<unsigned char> lying = goodFile();
    const std::uint32_t many = 0x40000000;
    // Byte 12 follows the magic, version and record count. The claim comes to 0x40000000 * 2 * 12
    // bytes, exactly six times 2^32, so a size computed in 32 bits would wrap to zero and pass.
    std::memcpy(&lying[12], &many, 4);  // record 0 claims a billion strands
    std::vector<unsigned char> magic = goodFile();
    magic[0] = 'X';
    std::vector<unsigned char> header = goodFile();
    // Leaves the 12 header bytes and half of record 0's strand count.
    header.resize(14);
    // The lying file is asked for record 1 as well, because a bad count in an earlier record must
    // stop the walk before the wanted one is reached.
    const struct {
        std::vector<unsigned char> bytes;
        unsigned index;
        const char* reason;
    } bad[] = {
        {cut, 1, "more strands"},       {lying, 0, "more strands"},
        {lying, 1, "more strands"},     {magic, 0, "not a hair data file"},
        {goodFile(), 2, "no record 2"}, {header, 0, "cut short"},
    };
    for (const auto& c : bad) {
        write(c.bytes);
        EXPECT_FALSE(hairprims::readDraRecord(path.string(), c.index, rec, why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // The record still held a strand from the good read when the loop began, so this shows
        // that a refusal empties it.
        EXPECT_EQ(rec.strands(), 0);
    }
    fs::remove(path);
    EXPECT_FALSE(hairprims::readDraRecord(path.string(), 0, rec, why));
}

}  // namespace
