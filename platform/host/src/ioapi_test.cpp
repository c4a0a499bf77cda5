/*
 * Exercises the chunk stream in both directions: ISave builds nested chunks in memory and ILoad
 * walks the bytes back. A reader opens a chunk, reads within it and closes it before it can reach
 * the next sibling, so the order of calls mirrors the nesting. The later tests damage the same
 * sample, by cutting it short or altering its outer length, and expect an error code from the
 * reader.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/ioapi.h"

namespace {

// A chunk 1 holding a chunk 2 with four bytes of data, then a chunk 3.
std::vector<std::uint8_t> sample() {
    ISave s;
    s.BeginChunk(1);
    s.BeginChunk(2);
    WriteValue(&s, std::uint32_t(0xdeadbeef));
    s.EndChunk();
    s.EndChunk();
    s.BeginChunk(3);
    s.WriteCString("text");
    s.EndChunk();
    return s.Bytes();
}

TEST(ChunkFile, ReadsBackNestedChunks) {
    auto bytes = sample();
    ILoad in(bytes.data(), bytes.size());
    ASSERT_EQ(in.OpenChunk(), IO_OK);
    EXPECT_EQ(in.CurChunkID(), 1);
    ASSERT_EQ(in.OpenChunk(), IO_OK);
    EXPECT_EQ(in.CurChunkID(), 2);
    // The reported length covers the data alone, four bytes here, while the length stored in the
    // header counts the header too.
    EXPECT_EQ(in.CurChunkLength(), 4u);
    std::uint32_t v = 0;
    EXPECT_EQ(ReadValue(&in, v), IO_OK);
    EXPECT_EQ(v, 0xdeadbeefu);
    // Chunk 2 is used up, yet chunk 3 still follows in the buffer, so the limit has to be the open
    // chunk and not the end of the bytes.
    EXPECT_EQ(ReadValue(&in, v), IO_ERROR) << "no reading past the chunk";
    EXPECT_EQ(in.CloseChunk(), IO_OK);
    EXPECT_EQ(in.OpenChunk(), IO_END);
    // This closes chunk 1; until then OpenChunk looks only inside it and reports IO_END instead of
    // finding chunk 3.
    EXPECT_EQ(in.CloseChunk(), IO_OK);
    ASSERT_EQ(in.OpenChunk(), IO_OK);
    char* text = nullptr;
    EXPECT_EQ(in.ReadCStringChunk(&text), IO_OK);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(in.CloseChunk(), IO_OK);
    EXPECT_EQ(in.OpenChunk(), IO_END);
}

// Walks every chunk and reads every byte it can, as a loader would.
IOResult walk(ILoad& in, int depth = 0) {
    IOResult r;
    while ((r = in.OpenChunk()) == IO_OK) {
        // The walk can't tell raw data from nested chunks, so it also tries payload bytes as
        // headers. Chunks opened at depths 0 to 2 are entered; one opened at depth 3 is just
        // closed again, which bounds the recursion.
        if (depth < 3 && walk(in, depth + 1) == IO_ERROR)
            return IO_ERROR;
        in.CloseChunk();
    }
    return r;
}

TEST(ChunkFile, TruncatedOrCorruptChunksGiveAnErrorNotAnOverrun) {
    auto bytes = sample();
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(),
                                      bytes.begin() + n);  // exact size: ASan sees overruns
        ILoad in(cut.data(), cut.size());
        EXPECT_EQ(walk(in), IO_ERROR) << "cut at " << n;
    }
    auto bad = bytes;
    bad[2] = 0xff;  // outer length far past the end
    ILoad in(bad.data(), bad.size());
    EXPECT_EQ(in.OpenChunk(), IO_ERROR);
    auto tiny = bytes;
    // Bytes 2 to 5 hold the outer length, after a two-byte id.
    std::memset(&tiny[2], 0, 4);  // a length smaller than the header
    ILoad in2(tiny.data(), tiny.size());
    EXPECT_EQ(in2.OpenChunk(), IO_ERROR);
}

TEST(ChunkFile, ATextWithoutTerminatorStaysInsideItsChunk) {
    ISave s;
    s.BeginChunk(9);
    ULONG n;
    // Three bytes go in without a zero, so the reader has to end the string itself.
    s.Write("abc", 3, &n);
    s.EndChunk();
    ILoad in(s.Bytes().data(), s.Bytes().size());
    ASSERT_EQ(in.OpenChunk(), IO_OK);
    char* text = nullptr;
    EXPECT_EQ(in.ReadCStringChunk(&text), IO_OK);
    EXPECT_STREQ(text, "abc");
}

}  // namespace
