// Whole renders of fur through the renderer: a square's fur seen side-on covers the rows its
// hairs reach and no others, a longer length map covers more, and the picture is the same on
// one thread and on eight.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <host/camera.h>
#include <lumorender/renderer.h>

#include "fur_geometry_test_support.h"

namespace {

using namespace LumoUtils;
using furtest::ConstantMap;
using furtest::SquareSource;

class FurRenders : public FurTest {
  protected:
    void SetUp() override {
        FurTest::SetUp();
        host::registerBuiltinClasses();
        source = new SquareSource;
        source->size = 10;
        sourceNode = ip->CreateObjectNode(source);
        sourceNode->SetRenderable(FALSE);  // only the fur shows, on black
        fur = newFur();
        IParamBlock2* pb = fur->GetParamBlock(lumofur_params);
        pb->SetValue(fur_sourceNode, 0, sourceNode);
        pb->SetValue(fur_distribution, 0, int(fur_distribution_perFace));
        pb->SetValue(fur_perFace, 0, 4000);
        pb->SetValue(fur_length, 0, 1.0f);
        pb->SetValue(fur_lengthVar, 0, 0.0f);
        pb->SetValue(fur_gravity, 0, 0.0f);
        pb->SetValue(fur_directionVar, 0, 0.0f);
        pb->SetValue(fur_thickness, 0, 0.02f);
        ip->CreateObjectNode(fur);
        // Side-on at the fur's middle height: looking along +y, up is +z.
        auto* camera = static_cast<GenCamera*>(GetTargetCameraDesc()->Create(FALSE));
        camera->GetParamBlock(0)->SetValue(camera_fov, 0, kFovDegrees);
        INode* cameraNode = ip->CreateObjectNode(camera);
        cameraNode->SetNodeTM(0, Matrix3(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0),
                                         Point3(5, -kDistance, kEyeHeight)));
    }

    // Alpha summed over each image row.
    std::vector<float> rowCoverage(int threads = 2) {
        RenderJob job;
        job.width = kWidth;
        job.height = kHeight;
        job.samplesPerPixel = 1;
        job.threads = threads;
        Framebuffer image(kWidth, kHeight);
        LumoRenderer renderer;
        std::string error;
        EXPECT_TRUE(renderer.render(ip, job, image, error)) << error;
        std::vector<float> rows(kHeight, 0.0f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                rows[std::size_t(y)] += image.pixel(x, y).a;
        last = std::move(image);
        return rows;
    }
    // Height of row y's rays over the near edge of the fur (slope times distance).
    static float rowHeight(int y, float distance) {
        const float halfWidth = std::tan(kFovDegrees * 3.14159265f / 360.0f);
        const float slope = (kHeight / 2.0f - (float(y) + 0.5f)) * halfWidth / (kWidth / 2.0f);
        return kEyeHeight + slope * distance;
    }
    static float total(const std::vector<float>& rows) {
        float sum = 0;
        for (float r : rows)
            sum += r;
        return sum;
    }

    static constexpr int kWidth = 64, kHeight = 48;
    static constexpr float kFovDegrees = 20, kDistance = 30, kEyeHeight = 0.5f;
    SquareSource* source = nullptr;
    INode* sourceNode = nullptr;
    LumoFur* fur = nullptr;
    std::optional<Framebuffer> last;
};

TEST_F(FurRenders, FurCoversTheRowsItsHairsReachAndALongerLengthMapCoversMore) {
    // The maps become the scene's: the block deletes the one it lets go of.
    IParamBlock2* maps = fur->GetParamBlock(lumofur_maps);
    maps->SetValue(fur_map_length_on, 0, 1);
    maps->SetValue(fur_map_length, 0, new ConstantMap(1.0f));
    const std::vector<float> full = rowCoverage();
    maps->SetValue(fur_map_length, 0, new ConstantMap(0.5f));
    const std::vector<float> shorter = rowCoverage();

    for (int y = 0; y < kHeight; ++y) {
        // Rows that pass over every tip (even at the near edge) or under the square see
        // nothing; rows that meet the hairs' lower half everywhere are covered.
        const float nearZ = rowHeight(y, kDistance), farZ = rowHeight(y, kDistance + 10);
        if (std::min(nearZ, farZ) > 1.1f || std::max(nearZ, farZ) < -0.1f) {
            EXPECT_EQ(full[std::size_t(y)], 0.0f) << "row " << y;
        }
        if (std::min(nearZ, farZ) > 0.05f && std::max(nearZ, farZ) < 0.45f) {
            EXPECT_GT(full[std::size_t(y)], 0.9f * kWidth) << "row " << y;
        }
        if (std::min(nearZ, farZ) > 0.6f) {
            EXPECT_EQ(shorter[std::size_t(y)], 0.0f) << "row " << y;
        }
    }
    EXPECT_GT(total(shorter), 0.0f);
    EXPECT_GT(total(full), 1.5f * total(shorter));
}

TEST_F(FurRenders, GiveTheSamePictureOnOneThreadAndOnEight) {
    rowCoverage(1);
    const Framebuffer one = *last;
    rowCoverage(8);
    const Framebuffer eight = *last;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const AColor& a = one.pixel(x, y);
            const AColor& b = eight.pixel(x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
        }
}

}  // namespace
