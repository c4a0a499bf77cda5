// lumohost render, run as a user runs it: a small scene rendered to a PNG and checked by its
// pixels, the same bytes on one thread and on eight, and a bad scene refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lumohost_test_support.h"
#include "render_command.h"

namespace {

using namespace lumohost_test;

class LumohostRender : public LumohostTest {
  protected:
    LumohostRender() : LumohostTest("lumohost_render_") {}
};

// A sphere seen from the front and lit from the camera's side, on a blue-grey background.
const char* kLitSphere = R"({
  "render": {"width": 64, "height": 48, "spp": 2, "camera": "cam", "background": [0.1, 0.2, 0.4]},
  "materials": [{"name": "white", "class": "Standard", "params": {"diffuse": [0.8, 0.8, 0.8]}}],
  "objects": [
    {"name": "ball", "class": "Sphere", "params": {"radius": 10, "segs": 32}, "material": "white"},
    {"name": "key", "class": "Directional", "params": {"multiplier": 1},
     "position": [0, -50, 0], "target": [0, 0, 0]},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
     "position": [0, -40, 0], "target": [0, 0, 0]}
  ]
})";

TEST_F(LumohostRender, LitSphereIsBrightestFacingTheLightOverTheBackground) {
    fs::path scene = write("sphere.json", kLitSphere);
    fs::path out = dir_ / "sphere.png";
    ASSERT_EQ(run("render \"" + scene.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 48);
    // The sphere is about 19 pixels in radius at this distance and field of view.
    int cx = 32, cy = 24;
    int centre = img.luma(cx, cy);
    int nearRim = img.luma(cx + 18, cy);
    EXPECT_GT(centre, nearRim + 40) << "centre " << centre << " rim " << nearRim;
    // Background where nothing is hit: the same colour in every corner, blue over green over red.
    const unsigned char* bg = img.at(0, 0);
    for (auto [x, y] : {std::pair{63, 0}, {0, 47}, {63, 47}})
        EXPECT_EQ(std::vector<unsigned char>(img.at(x, y), img.at(x, y) + 4),
                  std::vector<unsigned char>(bg, bg + 4));
    EXPECT_GT(bg[2], bg[1]);
    EXPECT_GT(bg[1], bg[0]);
    EXPECT_NE(std::vector<unsigned char>(img.at(cx, cy), img.at(cx, cy) + 3),
              std::vector<unsigned char>(bg, bg + 3));
}

TEST_F(LumohostRender, SameBytesOnOneThreadAndOnEight) {
    fs::path scene = write("sphere.json", kLitSphere);
    fs::path one = dir_ / "one.png", eight = dir_ / "eight.png";
    ASSERT_EQ(
        run("render \"" + scene.string() + "\" --threads 1 --spp 3 -o \"" + one.string() + "\""), 0)
        << errors;
    ASSERT_EQ(
        run("render \"" + scene.string() + "\" --threads 8 --spp 3 -o \"" + eight.string() + "\""),
        0)
        << errors;
    std::string a = slurp(one), b = slurp(eight);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}

// A white floor under a red ball, lit from above: with indirect light asked for, the floor
// beside the ball picks up its red, the image stays the same on one thread and on six, and
// the ball's shadow side is no longer only the background.
TEST_F(LumohostRender, IndirectLightOnlyWhenAskedAndThreadIndependent) {
    auto sceneText = [](const char* gi) {
        return std::string(R"({"render": {"width": 48, "height": 36, "spp": 1, "camera": "cam",
            "background": [0.05, 0.05, 0.05])") +
               gi + R"(},
          "materials": [{"name": "white", "class": "Standard", "params": {"diffuse": [0.9, 0.9, 0.9]}},
                        {"name": "red", "class": "Standard", "params": {"diffuse": [0.9, 0.1, 0.1]}}],
          "objects": [
            {"name": "floor", "class": "Box", "params": {"length": 200, "width": 200, "height": 1},
             "position": [0, 0, -11], "material": "white"},
            {"name": "ball", "class": "Sphere", "params": {"radius": 10, "segs": 24}, "material": "red"},
            {"name": "sun", "class": "Directional", "position": [10, 0, 60], "target": [0, 0, 0]},
            {"name": "cam", "class": "TargetCamera", "params": {"fov": 60},
             "position": [0, -45, 10], "target": [0, 0, -2]}]})";
    };
    fs::path plain = write("plain.json", sceneText(""));
    fs::path gi = write("gi.json", sceneText(R"(, "gi": {"samples": 8, "bounces": 1})"));
    fs::path a = dir_ / "a.png", b = dir_ / "b.png", c = dir_ / "c.png";
    ASSERT_EQ(run("render \"" + plain.string() + "\" -o \"" + a.string() + "\""), 0) << errors;
    ASSERT_EQ(run("render \"" + gi.string() + "\" --threads 1 -o \"" + b.string() + "\""), 0)
        << errors;
    ASSERT_EQ(run("render \"" + gi.string() + "\" --threads 6 -o \"" + c.string() + "\""), 0)
        << errors;
    EXPECT_TRUE(slurp(b) == slurp(c));
    EXPECT_FALSE(slurp(a) == slurp(b));
    Image without, with;
    ASSERT_TRUE(readPng(a, without));
    ASSERT_TRUE(readPng(b, with));
    long redGain = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            redGain += int(with.at(x, y)[0]) - int(without.at(x, y)[0]);
    EXPECT_GT(redGain, 0);
}

TEST_F(LumohostRender, RendersTheDemoWithoutAScene) {
    fs::path out = dir_ / "demo.png";
    ASSERT_EQ(run("render --size 40x30 --spp 1 -o \"" + out.string() + "\""), 0) << errors;
    EXPECT_NE(output.find("(40x30, 1 sample a pixel)"), std::string::npos) << output;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    EXPECT_EQ(img.width, 40);
    EXPECT_EQ(img.height, 30);
}

// The demo's fur expands as rays reach it; under a 1 MB budget it is collapsed between tiles
// and grown again from (face, hair), which must give the very same strands.
TEST_F(LumohostRender, FurCollapsedUnderATinyBudgetRegrowsTheSameImage) {
    fs::path unlimited = dir_ / "unlimited.png", tight = dir_ / "tight.png",
             tightEight = dir_ / "tight8.png";
    const std::string common = "render --size 96x72 --spp 1 ";
    ASSERT_EQ(run(common + "--threads 4 --memory 0 -o \"" + unlimited.string() + "\""), 0)
        << errors;
    ASSERT_EQ(run(common + "--threads 4 --memory 1 -o \"" + tight.string() + "\""), 0) << errors;
    ASSERT_EQ(run(common + "--threads 8 --memory 1 -o \"" + tightEight.string() + "\""), 0)
        << errors;
    std::string a = slurp(unlimited);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == slurp(tight));
    EXPECT_TRUE(a == slurp(tightEight));
    // The fur is there: the middle of the image is the hair's warm colour.
    Image img;
    ASSERT_TRUE(readPng(unlimited, img));
    const unsigned char* centre = img.at(48, 36);
    EXPECT_GT(int(centre[0]), int(centre[2]) + 20);
}

// The scene's own "output" lies beside the scene, as its other file names do; -o, given on the
// command line, in the working folder.
TEST_F(LumohostRender, SceneOutputLandsBesideTheSceneAndTheCommandLinesInTheWorkingFolder) {
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "work");
    write("scenes/named.json", R"({"render": {"width": 8, "height": 6, "spp": 1,
        "output": "named.png"}, "objects": [{"name": "ball", "class": "Sphere"}]})");
    const fs::path before = fs::current_path();
    fs::current_path(dir_ / "work");
    const int named = run("render ../scenes/named.json");
    const std::string namedErrors = errors;
    const int given = run("render ../scenes/named.json -o given.png");
    fs::current_path(before);
    EXPECT_EQ(named, 0) << namedErrors;
    EXPECT_EQ(given, 0) << errors;
    EXPECT_TRUE(fs::exists(dir_ / "scenes" / "named.png"));
    EXPECT_FALSE(fs::exists(dir_ / "work" / "named.png"));
    EXPECT_TRUE(fs::exists(dir_ / "work" / "given.png"));
    EXPECT_FALSE(fs::exists(dir_ / "scenes" / "given.png"));
}

TEST_F(LumohostRender, RefusesABadSceneAndRendersNothing) {
    fs::path scene = write("bad.json", R"({"objects": [
        {"name": "ball", "class": "Sphere", "params": {"radius": 10}},
        {"name": "thing", "class": "NoSuchClass"}]})");
    fs::path out = dir_ / "bad.png";
    EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + out.string() + "\""), 1);
    EXPECT_NE(errors.find("thing"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out));

    EXPECT_EQ(run("render \"" + (dir_ / "missing.json").string() + "\""), 1);
    EXPECT_NE(errors.find("missing.json"), std::string::npos) << errors;

    // A number past the range of a double, and values nested 100,000 deep: refused, not a
    // crash.
    write("huge.json", R"({"objects": [
        {"name": "ball", "class": "Sphere", "params": {"radius": 1e400}}]})");
    EXPECT_EQ(run("render \"" + (dir_ / "huge.json").string() + "\" -o \"" + out.string() + "\""),
              1);
    EXPECT_NE(errors.find("object \"ball\": parameter \"radius\""), std::string::npos) << errors;
    write("deep.json", R"({"objects": [{"name": "ball", "class": "Sphere", "material": )" +
                           std::string(100000, '[') + std::string(100000, ']') + "}]}");
    EXPECT_EQ(run("render \"" + (dir_ / "deep.json").string() + "\" -o \"" + out.string() + "\""),
              1);
    EXPECT_NE(errors.find("nested deeper"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(LumohostRender, GeometryPastTheFloatRangeOrTheBudgetIsReportedNotGroundThrough) {
    // A ball keyed to 1e30 over the shutter, with fur on it; then a fur whose every face grows
    // a million hairs, under a 200 MB budget and under the default one (where it grows past the
    // hairs one fur may have). All render at once, saying what they leave out.
    fs::path out = dir_ / "out.png";
    fs::path far = write("far.json", R"({
      "render": {"width": 32, "height": 24, "spp": 1, "camera": "cam", "motionBlur": true},
      "objects": [
        {"name": "ball", "class": "Sphere", "params": {"radius": 10, "segs": 12},
         "position": [1e30, 1e30, 1e30], "keys": [{"frame": 1, "position": [1e30, 0, 0]}]},
        {"name": "fur", "class": "LumoFur", "params": {"sourceNode": "ball", "perArea": 2}},
        {"name": "cam", "class": "TargetCamera", "position": [0, -100, 0], "target": [0, 0, 0]}
      ]})");
    ASSERT_EQ(run("render \"" + far.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
    EXPECT_NE(errors.find("Node \"ball\" is not rendered"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Node \"fur\": 1 of its primitives are not rendered"), std::string::npos)
        << errors;
    // The fur's set-up shows its progress, as the tiles do.
    EXPECT_NE(errors.find("Preparing \"fur\" 0%"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Preparing \"fur\" 100%"), std::string::npos) << errors;
    fs::path dense = write("dense.json", R"({
      "render": {"width": 32, "height": 24, "spp": 1, "camera": "cam"},
      "objects": [
        {"name": "ball", "class": "Sphere", "params": {"radius": 10, "segs": 12}},
        {"name": "fur", "class": "LumoFur",
         "params": {"sourceNode": "ball", "distribution": 0, "perFace": 1000000}},
        {"name": "cam", "class": "TargetCamera", "position": [0, -100, 0], "target": [0, 0, 0]}
      ]})");
    ASSERT_EQ(run("render \"" + dense.string() + "\" --memory 200 -o \"" + out.string() + "\""), 0)
        << errors;
    EXPECT_NE(errors.find("Fur \"fur\" is not rendered: its face 0 grows 1000000 hairs"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("budget of 200 MB"), std::string::npos) << errors;
    ASSERT_EQ(run("render \"" + dense.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
    EXPECT_NE(errors.find("Fur \"fur\" is not rendered: it grows "), std::string::npos) << errors;
    EXPECT_NE(errors.find("more than the 100000000 one fur may grow"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Preparing \"fur\""), std::string::npos) << errors;
}

// An output that can't be written fails the command with its name and reason and leaves the
// file that was there; what can be known before the render is refused before it.
TEST_F(LumohostRender, FailedOutputsAreReportedAndKeepTheOldFile) {
    fs::path scene = write("sphere.json", kLitSphere);
    const std::string render = "render \"" + scene.string() + "\" ";

    EXPECT_EQ(run(render + "-o /dev/full"), 1);
    EXPECT_NE(errors.find("cannot write \"/dev/full\""), std::string::npos) << errors;
    EXPECT_EQ(output.find("Wrote"), std::string::npos) << output;

    // A write that fails part way (a file size limit here, as a full disk would) keeps the old
    // image whole and leaves no temporary file beside it.
    fs::path old = write("old.png", "the previous image");
    std::string cmd = "sh -c 'trap \"\" XFSZ; ulimit -f 1; exec \"" + std::string(LUMOHOST_EXE) +
                      "\" " + render + "--size 256x256 -o \"" + old.string() + "\"' 2> \"" +
                      (dir_ / "limited.txt").string() + "\" > /dev/null";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1) << slurp(dir_ / "limited.txt");
    EXPECT_NE(slurp(dir_ / "limited.txt").find("the old file, if any, is kept"), std::string::npos)
        << slurp(dir_ / "limited.txt");
    EXPECT_EQ(slurp(old), "the previous image");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".old.png", 0), std::string::npos)
            << entry.path();

    // Refused before the render: no progress is shown and nothing is written.
    const std::pair<std::string, std::string> early[] = {
        {"-o \"" + (dir_ / "no_such_folder" / "x.png").string() + "\"", "does not exist"},
        {"-o \"" + dir_.string() + "\"", "is a folder"},
        {"-o \"" + (dir_ / "same").string() + "\" --elements \"" + (dir_ / "same").string() + "\"",
         "would both be written to"},
    };
    for (const auto& [args, message] : early) {
        EXPECT_EQ(run(render + args), 1) << args;
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Rendering"), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(dir_ / "same"));
    }
    EXPECT_EQ(run(render + "-o \"\""), 2);
    EXPECT_NE(errors.find("-o needs a name, not an empty one"), std::string::npos) << errors;
}

// What a user sees for the usual mistakes: each message says what is wrong, naming the
// object and the parameter where there is one.
TEST_F(LumohostRender, MistakesAreRefusedWithMessagesThatSayWhatIsWrong) {
    const std::string cam = R"({"name": "cam", "class": "TargetCamera", "position": [0, -40, 0])";
    const std::pair<std::string, std::string> scenes[] = {
        {R"({"objects": [{"name": "ball", "class": "Sphere", "keys": [{"frame": 2e6}]}]})",
         "object \"ball\" key #0: \"frame\" expects a number from -1000000 to 1000000"},
        {R"({"objects": [{"name": "m", "class": "Standard"}]})",
         "object \"m\": class \"Standard\" is not an object class"},
        {R"({"maps": [{"name": "ball", "class": "Sphere"}]})",
         "map \"ball\": class \"Sphere\" is not a map class"},
        {R"({"materials": [{"name": "m", "class": "Standard", "params": {"diffuse": [1e39, 0, 0]}}]})",
         "material \"m\": parameter \"diffuse\" expects a colour [r, g, b] of numbers within the "
         "float range"},
        {R"({"objects": [{"name": "ball", "class": "Sphere", "params": {"radius": 1e39}}]})",
         "object \"ball\": parameter \"radius\" is"},
        {R"({"objects": [)" + cam + R"(, "scale": [0, 0, 0]}]})",
         "object \"cam\": \"scale\" of a camera can't be zero on any axis"},
        {R"({"objects": [)" + cam + R"(, "keys": [{"frame": 1, "scale": [1, 0, 1]}]}]})",
         "object \"cam\" key #0: \"scale\" of a camera can't be zero on any axis"},
        {R"({"objects": [{"name": "rig", "class": "Box", "scale": [0, 0, 0]},
                         )" +
             cam + R"(, "parent": "rig"}], "render": {"camera": "cam"}})",
         "the camera \"cam\" has a degenerate transform"},
    };
    for (const auto& [text, message] : scenes) {
        fs::path scene = write("mistake.json", text);
        EXPECT_EQ(run("render \"" + scene.string() + "\" --size 8x8 -o \"" +
                      (dir_ / "m.png").string() + "\""),
                  1)
            << text;
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(dir_ / "m.png")) << text;
    }
    const std::pair<std::string, std::string> files[] = {
        {dir_.string(), "is a folder, not a scene file"},
        {"/dev/null", "/dev/null is empty"},
        {"/dev/zero", "/dev/zero is larger than 64 MB, too large for a scene file"},
        {(dir_ / "missing.json").string(), "cannot be read: No such file or directory"},
    };
    for (const auto& [path, message] : files) {
        EXPECT_EQ(run("render \"" + path + "\" -o \"" + (dir_ / "m.png").string() + "\""), 1);
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
    }
    fs::create_directory(dir_ / "empty");
    EXPECT_EQ(run("list \"" + (dir_ / "empty").string() + "\""), 1);
    EXPECT_NE(errors.find("holds no plug-in modules"), std::string::npos) << errors;
    EXPECT_EQ(run("params LumoFur --plugins /nonexistent"), 1);
    EXPECT_NE(errors.find("refused /nonexistent: cannot read the plug-in folder"),
              std::string::npos)
        << errors;
}

TEST(RenderArgs, ReadsOptionsAndRefusesBadOnes) {
    lumohost::RenderArgs a;
    std::string error;
    ASSERT_TRUE(lumohost::parseRenderArgs(
        {"s.json", "-o", "x.png", "--threads", "3", "--size", "20x10", "--spp", "5"}, a, error));
    EXPECT_EQ(a.scene, "s.json");
    EXPECT_EQ(a.output, "x.png");
    EXPECT_EQ(a.threads, 3);
    EXPECT_EQ(a.width, 20);
    EXPECT_EQ(a.height, 10);
    EXPECT_EQ(a.spp, 5);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--size", "20"},
                                                {"--size", "0x5"},
                                                {"--threads", "-1"},
                                                {"--spp", "many"},
                                                {"-o"},
                                                {"--fast"},
                                                {"a.json", "b.json"},
                                                {"--threads", "2x"}}) {
        lumohost::RenderArgs r;
        EXPECT_FALSE(lumohost::parseRenderArgs(bad, r, error)) << bad[0];
    }
}

}  // namespace
