/*
 * Checks the EXR writer by reading a written file back with the EXR library, and by writing into a
 * folder that does not exist.
 */
#include "lumocore/exr_writer.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "lumocore/channels.h"
#include "lumocore/frame_data.h"
#include "lumocore/framebuffer.h"

namespace LumoUtils {
namespace {

TEST(ExrWriter, WritesNamedLayersThatReadBack) {
    Framebuffer image(3, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Red holds x and green holds y, so swapped axes or a wrong stride would show in the
            // values read back.
            image.channel(0, x, y) = Color(float(x), float(y), 0.5f);
            image.channel(1, x, y) = Color(-1, 0.25f * x, 2);
        }
    NamedRenderChannel matte(1000, "TriMask"), normals(131, "normals.bump");
    FrameData frame;
    frame.channels = {&matte, &normals};
    std::vector<ExrLayer> layers = frameLayers(frame, image);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].name, "normals_bump");
    std::string path = (std::filesystem::temp_directory_path() / "lumo_layers_test.exr").string();
    std::string error;
    ASSERT_TRUE(writeLayersExr(path, image, layers, &error)) << error;

    Imf::InputFile file(path.c_str());
    std::vector<std::string> names;
    for (auto it = file.header().channels().begin(); it != file.header().channels().end(); ++it)
        names.push_back(it.name());
    // The channel list is sorted by name: B, G, R within a layer, and "TriMask" before
    // "normals_bump" because capitals sort first.
    EXPECT_EQ(names,
              (std::vector<std::string>{"TriMask.B", "TriMask.G", "TriMask.R", "normals_bump.B",
                                        "normals_bump.G", "normals_bump.R"}));
    std::vector<float> r(6), g(6);
    Imf::FrameBuffer fb;
    // These slices are tightly packed, unlike the interleaved planes of the writer: one float per
    // pixel, three per row.
    fb.insert("TriMask.R",
              Imf::Slice(Imf::FLOAT, (char*)r.data(), sizeof(float), 3 * sizeof(float)));
    fb.insert("normals_bump.G",
              Imf::Slice(Imf::FLOAT, (char*)g.data(), sizeof(float), 3 * sizeof(float)));
    file.setFrameBuffer(fb);
    file.readPixels(0, 1);
    EXPECT_EQ(r, (std::vector<float>{0, 1, 2, 0, 1, 2}));
    // Entry 2 is x = 2 in row 0, where green was set to 0.25 * 2 = 0.5.
    EXPECT_FLOAT_EQ(g[2], 0.5f);
    std::filesystem::remove(path);
}

TEST(ExrWriter, ReportsAFileThatCannotBeWritten) {
    Framebuffer image(1, 1, 1);
    std::string error;
    // The image has a pixel and the layer's channel exists, so encoding succeeds and the failure
    // comes from creating the file.
    EXPECT_FALSE(writeLayersExr("/nonexistent-dir/x.exr", image, {{"a", 0, 3}}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace LumoUtils
