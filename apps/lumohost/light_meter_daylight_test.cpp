// The daylight factor of a light meter with nothing around it, measured with the deliverables
// loaded as the host loads them and the renderer baking: under the overcast sky every point
// sees the whole sky, so every point has the same factor, and it is the sky's cosine-weighted
// mean radiance (the light a white diffuse surface reflects) relative to the sky's
// horizontal illuminance.
#include <gtest/gtest.h>

#include <host.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/builtin_classes.h"
#include "host/fpinterface.h"
#include "lumocore/context.h"
#include "lumorender/renderer.h"
#include "plugin_loader.h"

namespace {

constexpr Class_ID kMeterClassID(0x77ec0e7b, 0x66981e11);
constexpr Class_ID kSkyClassID(0x48480b4e, 0x62ff5a90);

ParamID idOf(IParamBlock2* pb, const char* name) {
    const ParamDef* def = pb->GetDesc()->FindParamDef(name);
    return def ? def->ID : ParamID(-1);
}

// (1/pi) x the integral of the sky's radiance times the cosine over the upper hemisphere,
// as the midpoint rule over a fine grid of zenith and azimuth angles gives it.
Color cosineWeightedMean(Texmap* sky) {
    Interval valid = FOREVER;
    sky->Update(0, valid);
    constexpr int kTheta = 90, kPhi = 180;
    const double dTheta = M_PI / 2 / kTheta, dPhi = 2 * M_PI / kPhi;
    double sum[3] = {0, 0, 0};
    LumoUtils::LumoContext ctx;
    ctx.rayFlags = LumoUtils::kRayGI;
    for (int i = 0; i < kTheta; ++i) {
        const double theta = (i + 0.5) * dTheta;
        for (int j = 0; j < kPhi; ++j) {
            const double phi = (j + 0.5) * dPhi;
            ctx.ray.dir[0] = float(std::sin(theta) * std::cos(phi));
            ctx.ray.dir[1] = float(std::sin(theta) * std::sin(phi));
            ctx.ray.dir[2] = float(std::cos(theta));
            const AColor c = sky->EvalColor(ctx);
            const double w = std::cos(theta) * std::sin(theta) * dTheta * dPhi / M_PI;
            sum[0] += c.r * w;
            sum[1] += c.g * w;
            sum[2] += c.b * w;
        }
    }
    return Color(float(sum[0]), float(sum[1]), float(sum[2]));
}

TEST(LightMeterDaylight, AnUnobstructedMeterHasTheSkysFactorEverywhere) {
    lumohost::PluginSet plugins;
    ASSERT_TRUE(plugins.load(std::string(LUMO_PLUGIN_DIR) + "/lumolightmeter.dlo"));
    ASSERT_TRUE(plugins.load(std::string(LUMO_PLUGIN_DIR) + "/lumosky.dlt"));
    host::registerBuiltinClasses();
    LumoUtils::registerLumoRenderer();
    Interface* ip = GetCOREInterface();
    LumoUtils::LumoRenderer current;
    ip->AssignCurRenderer(&current);

    Animatable* meter = CreateInstance(HELPER_CLASS_ID, kMeterClassID);
    ASSERT_NE(meter, nullptr);
    IParamBlock2* pb = meter->GetParamBlock(0);
    pb->SetValue(idOf(pb, "wsegs"), 0, 5);
    pb->SetValue(idOf(pb, "lsegs"), 0, 4);
    pb->SetValue(idOf(pb, "width"), 0, 100.0f);
    pb->SetValue(idOf(pb, "length"), 0, 80.0f);
    ip->CreateObjectNode(static_cast<Object*>(meter));
    FPValue result;
    ASSERT_EQ(host::CallFunction(meter, "Calculate", result), FPS_OK);

    auto* sky = static_cast<Texmap*>(CreateInstance(TEXMAP_CLASS_ID, kSkyClassID));
    ASSERT_NE(sky, nullptr);
    IParamBlock2* skyPb = sky->GetParamBlock(0);
    skyPb->SetValue(idOf(skyPb, "manual_sun_node"), 0, 1);
    skyPb->SetValue(idOf(skyPb, "sky_model"), 0, 2);
    const Color mean = cosineWeightedMean(sky);
    // 100 x (1500 / 3) x the channel sum over the sky's 25000.
    const float expected = 2 * (mean.r + mean.g + mean.b);
    ASSERT_GT(expected, 0);
    const ParamID daylight = idOf(pb, "daylight");
    ASSERT_EQ(pb->Count(daylight), 20);
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < 20; ++i) {
        const float f = pb->GetFloat(daylight, 0, i);
        EXPECT_NEAR(f, expected, 0.03f * expected) << "point " << i;
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_LE(hi - lo, 0.03f * expected);
    sky->DeleteMe();
    ip->AssignCurRenderer(nullptr);
    ip->ResetScene();
}

}  // namespace
