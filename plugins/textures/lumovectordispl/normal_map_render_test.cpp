// The normal map as the bump map of a standard material in a real render: a sphere seen from
// the front, lit from the side, with a constant tangent-space normal that tilts every shading
// normal onto the sphere's U direction.
#include <gtest/gtest.h>

#include <host/camera.h>
#include <host/interface.h>
#include <host/lights.h>
#include <host/primitives.h>
#include <host/stdmat.h>
#include <lumorender/renderer.h>

#include "normal_map.h"
#include "vectordispl_test_support.h"

namespace {

using vectordispl_test::ColorMap;

constexpr int kSize = 48;

// Sphere of radius 10 at the origin, camera 60 units down -Y looking at it (+Z up), and a
// directional light from +X. On the sphere's front, U (longitude) runs along +X and the
// surface normal along -Y, so the light grazes the unbumped front.
LumoUtils::Framebuffer renderSphere(Texmap* bump, float bumpAmount) {
    Interface ip;
    auto* sphere = new SphereObject;
    sphere->GetParamBlock(0)->SetValue(sphere_radius, 0, 10.0f);
    sphere->GetParamBlock(0)->SetValue(sphere_segs, 0, 64);
    auto* mtl = new StdMat;
    mtl->SetDiffuse(Color(0.8f, 0.8f, 0.8f), 0);
    if (bump) {
        mtl->SetBumpMap(bump);
        mtl->GetParamBlock(0)->SetValue(std_bumpAmount, 0, bumpAmount);
    }
    ip.CreateObjectNode(sphere)->SetMtl(mtl);

    auto* light = new StandardLight(DIR_LIGHT);
    light->GetParamBlock(0)->SetValue(light_castShadows, 0, 0);
    // Shines along its local -Z: from +X towards the sphere.
    ip.CreateObjectNode(light)->SetNodeTM(0, Matrix3({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {50, 0, 0}));

    INode* cam = ip.CreateObjectNode(new TargetCamera);
    cam->SetName("cam");
    cam->SetNodeTM(0, Matrix3({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, -60, 0}));

    LumoUtils::RenderJob job;
    job.width = job.height = kSize;
    job.samplesPerPixel = 1;
    job.threads = 2;
    job.cameraNode = "cam";
    LumoUtils::Framebuffer image(1, 1);
    std::string error;
    LumoUtils::LumoRenderer renderer;
    EXPECT_TRUE(renderer.render(&ip, job, image, error)) << error;
    ip.ResetScene();
    return image;
}

LumoNormalMap* normalMapOf(const AColor& tangentColor) {
    auto* map = static_cast<LumoNormalMap*>(GetLumoNormalMapDesc()->Create());
    map->SetSubTexmap(0, new ColorMap(tangentColor));
    return map;
}

TEST(LumoNormalMapRender, ATangentSpaceNormalAlongUTurnsTheFrontToTheSideLight) {
    LumoUtils::Framebuffer flat = renderSphere(nullptr, 1);
    // Red alone is the normal (1, 0, 0) of the tangent frame: U itself.
    LumoUtils::Framebuffer bumped = renderSphere(normalMapOf(AColor(1, 0.5f, 0, 1)), 1);
    ASSERT_EQ(bumped.width(), kSize);

    const int c = kSize / 2;
    // Unbumped, the front faces away from the light by 90 degrees and its left half is dark.
    EXPECT_NEAR(flat.pixel(c, c).r, 0.0f, 0.05f);
    EXPECT_EQ(flat.pixel(c - 8, c).r, 0.0f);
    // Bumped, every front normal is U, which faces the light head-on at the centre line: the
    // full diffuse 0.8, on the left half too, falling off towards the sides as U turns.
    EXPECT_NEAR(bumped.pixel(c, c).r, 0.8f, 0.03f);
    EXPECT_NEAR(bumped.pixel(c, c - 8).r, 0.8f, 0.03f);
    EXPECT_GT(bumped.pixel(c - 8, c).r, 0.5f);
    EXPECT_LT(bumped.pixel(c - 14, c).r, bumped.pixel(c - 8, c).r);
    // The background stays as it was.
    EXPECT_EQ(bumped.pixel(0, 0).r, flat.pixel(0, 0).r);
}

TEST(LumoNormalMapRender, TheFlatColourAndAZeroAmountLeaveTheShadingAlone) {
    LumoUtils::Framebuffer flat = renderSphere(nullptr, 1);
    for (auto [color, amount] :
         {std::pair{AColor(0.5f, 0.5f, 1, 1), 1.0f}, std::pair{AColor(1, 0.5f, 0, 1), 0.0f}}) {
        LumoUtils::Framebuffer same = renderSphere(normalMapOf(color), amount);
        for (int y = 0; y < kSize; y += 3)
            for (int x = 0; x < kSize; x += 3)
                ASSERT_NEAR(same.pixel(x, y).r, flat.pixel(x, y).r, 0.05f)
                    << x << "," << y << " amount " << amount;
    }
}

}  // namespace
