/*
 * Checks ptexinfo's output and exit status, mostly in process through a helper that captures both
 * streams. Good input comes from the sample textures in the source tree; bad input is made in a
 * temporary directory by writing junk, cutting samples short or altering bytes. Failures must
 * leave out empty and give one error line with status 1, whereas malformed arguments give 2 and
 * the usage text. One check starts the built program through a shell, so that main is covered too.
 */
#include "ptexinfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// LUMO_SOURCE_ROOT, like PTEXINFO_EXE below, is a macro the build must define as a string.
std::string sample(const std::string& name) {
    return std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/" + name;
}

struct Result {
    int status;
    std::string out, err;
};

// Takes the arguments by value so that tests can pass braced lists.
Result run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = PtexInfo::run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(PtexInfo, HeaderOfASample) {
    Result r = run({sample("meta_uint16.ptx")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Compared whole, so a change to any label, order or spacing of the header fails here.
    EXPECT_EQ(r.out, "file: " + sample("meta_uint16.ptx") +
                         "\nmesh type: quad\ndata type: uint16\nchannels: 3\nalpha channel: none\n"
                         "border modes: u clamp, v clamp\nfaces: 9\nmip levels: 7\n"
                         "meta data keys: sval ivals xval dvals\n");
}

TEST(PtexInfo, MetaFacesPixelAndEval) {
    Result meta = run({"--meta", sample("meta_uint16.ptx")});
    ASSERT_EQ(meta.status, 0) << meta.err;
    EXPECT_NE(meta.out.find("sval (string): \"a string value\"\n"), std::string::npos);
    EXPECT_NE(meta.out.find("ivals (int16): 2 4 6 8\n"), std::string::npos);
    EXPECT_NE(meta.out.find("dvals (double): 0.000000 1.000000 "), std::string::npos);

    Result faces = run({"--faces", sample("tri_tri.ptx")});
    ASSERT_EQ(faces.status, 0) << faces.err;
    // Exactly three neighbours and three edges, as the sample is a triangle mesh. A neighbour may
    // be negative, hence the optional minus sign.
    std::regex line(
        R"(face \d+: res 8x8, adjacent faces -?\d+ -?\d+ -?\d+, edges \d \d \d, flags [a-z -]+)");
    std::istringstream lines(faces.out);
    int n = 0;
    for (std::string l; std::getline(lines, l); ++n) {
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    }
    // One line for each face.
    EXPECT_EQ(n, 60);

    Result pixel = run({"--pixel", sample("flatsphere_cellnoise.ptx"), "100", "3", "5"});
    ASSERT_EQ(pixel.status, 0) << pixel.err;
    // These are 101, 154 and 147 divided by 255, to six decimals.
    EXPECT_EQ(pixel.out, "0.396078 0.603922 0.576471\n");

    // A footprint inside one texel of a flat region gives that texel under every filter.
    for (const char* f :
         {"point", "bilinear", "box", "gaussian", "bicubic", "bspline", "catmullrom", "mitchell"}) {
        Result eval = run({"--eval", sample("tri_quad.ptx"), "0", "0.5", "0.5", "0.5", "0.5",
                           "--filter", f, "--width", "2", "--blur", "0", "--no-lerp"});
        ASSERT_EQ(eval.status, 0) << f << eval.err;
        // Checks the form only: three numbers with a single digit before the point, so a negative
        // value or a NaN fails.
        EXPECT_TRUE(std::regex_match(eval.out, std::regex(R"(\d\.\d{6} \d\.\d{6} \d\.\d{6}\n)")))
            << f << ": " << eval.out;
    }
}

TEST(PtexInfo, BadInputGivesOneErrorLineAndStatusOne) {
    auto dir = std::filesystem::temp_directory_path() / "ptexinfo_test";
    std::filesystem::create_directories(dir);
    std::string bad = (dir / "bad.ptx").string();
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // ptexinfo reads it.
    std::ofstream(bad) << "not a texture";
    std::string truncated = (dir / "truncated.ptx").string();
    {
        std::ifstream in(sample("tri_uv.ptx"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // In turn: a file of another format, one cut in half, a texel outside its face and a face the
    // mesh lacks.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{bad},
                                               {"--meta", truncated},
                                               {"--pixel", sample("tri_uv.ptx"), "0", "512", "0"},
                                               {"--pixel", sample("tri_uv.ptx"), "9", "0", "0"}}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // A single newline also shows that the usage text wasn't printed.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("ptexinfo: ", 0), 0u) << r.err;
    }
    EXPECT_NE(run({bad}).err.find(bad + ": not a Ptex file"), std::string::npos);
    EXPECT_NE(run({truncated}).err.find(truncated + ": "), std::string::npos);
    {
        std::ifstream in(sample("flatsphere_cellnoise.ptx"), std::ios::binary);
        // Replaces the half file with a sample's first 5000 bytes, for which the exact message is
        // known.
        std::string bytes(5000, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        std::ofstream(truncated, std::ios::binary | std::ios::trunc) << bytes;
    }
    EXPECT_EQ(run({truncated}).err, "ptexinfo: " + truncated +
                                        ": level 0 claims 255065 bytes, more than the file's 5000 "
                                        "(cut short or damaged)\n");
    // A face whose data is damaged: --eval reports it as --pixel does, instead of printing
    // what the filter made of it.
    std::string damaged = (dir / "damaged.ptx").string();
    {
        std::ifstream in(sample("tri_tri.ptx"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Changes 16 bytes in the middle of the file. XOR with a non-zero value alters each one
        // for certain; they fall in the data of face 42, as the expected message shows.
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--pixel", damaged, "42", "0", "0"},
             {"--eval", damaged, "42", "0.5", "0.5", "0.1", "0.1"}}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        // Both modes give the same text because --eval reads a texel of the face before it
        // filters.
        EXPECT_EQ(r.err, "ptexinfo: " + damaged + ": face 42 level 0: corrupt zipped data\n");
    }

    // The program itself, as people run it.
    std::string cmd = std::string(PTEXINFO_EXE) + " " + bad + " 2>&1";
    // The command sends standard error into the pipe, which would otherwise carry standard output
    // only.
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[512] = {};
    size_t got = fread(buf, 1, sizeof buf - 1, p);
    // pclose waits for the program and returns a wait status, from which WEXITSTATUS takes the
    // exit code.
    int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(buf, got), "ptexinfo: " + bad + ": not a Ptex file\n");
}

TEST(PtexInfo, MalformedCommandLinesAreUsageErrors) {
    // No arguments, an unknown mode, a U that isn't an integer and an unknown filter. The file "f"
    // needn't exist, since arguments are parsed before any file is opened.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {"--bogus", "x"},
             {"--pixel", "f", "0", "x", "1"},
             {"--eval", "f", "0", "0.5", "0.5", "0.1", "0.1", "--filter", "lanczos"}}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
