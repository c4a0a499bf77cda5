// The measurement against a renderer that bakes known texels: where the rows go, the scale,
// the daylight factor, the directions, and the scene left as it was on every path.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <host/hold.h>
#include <host/lights.h>
#include <host/render.h>
#include <host/tone_operator.h>

#include "light_meter_fixture.h"

namespace LumoLightMeter {
namespace {

constexpr Class_ID kLumoID(0x73bab286, 0x77f8fd0c);

// What the fake bakes: the colour of texel (x, y) of element k (0 total, 1 direct) in pass p
// (0 to 2 the tilted passes, 3 the daylight pass).
using Texels = std::function<BMM_Color_fl(int p, int k, int x, int y)>;
// Called for each texel while measureLight runs, so whatever a lambda captures by reference must
// live until that call returns.
Texels texels;
// Makes every element hand back a null bitmap, which leads measureLight into its branch for passes
// without bitmaps.
bool bakeNothing = false;
// Gains one entry a Render while watchedLight is set, so its index is the pass number.
std::vector<bool> lightOnInPass;
LightObject* watchedLight = nullptr;

class FakeElement : public MaxBakeElement {
  public:
    explicit FakeElement(Class_ID id) : id_(id) {}
    Class_ID ClassID() override { return id_; }

  private:
    Class_ID id_;
};

// Fills the bake elements of the selected node from texels instead of rendering. Render gets no
// RendParams, so Open keeps a copy for the size and the render type.
class FakeRenderer : public Renderer {
  public:
    Class_ID ClassID() override { return kLumoID; }
    int Open(INode*, INode*, ViewParams*, RendParams& rp, HWND, DefaultLight*, int,
             RendProgressCallback*) override {
        params = rp;
        return 1;
    }
    int Render(TimeValue, Bitmap*, FrameRendParams&, HWND, RendProgressCallback*,
               ViewParams*) override {
        EXPECT_EQ(params.rendType, RENDTYPE_BAKE_SEL);
        // Finds the bake plane by the selection alone, so the tests also depend on measureLight
        // selecting its plane before it renders.
        INode* node = GetCOREInterface()->GetSelNode(0);
        auto* bake = node ? static_cast<INodeBakeProperties*>(
                                node->GetInterface(NODE_BAKE_PROPERTIES_INTERFACE))
                          : nullptr;
        if (watchedLight)
            lightOnInPass.push_back(watchedLight->GetUseLight() != FALSE);
        for (int k = 0; bake && bake->GetBakeEnabled() && k < bake->GetNBakeElements(); ++k) {
            if (bakeNothing) {
                bake->GetBakeElement(k)->SetRenderBitmap(nullptr);
                continue;
            }
            BitmapInfo info;
            info.SetWidth(params.width);
            info.SetHeight(params.height);
            Bitmap* map = TheManager->Create(&info);
            for (int y = 0; y < params.height; ++y)
                for (int x = 0; x < params.width; ++x) {
                    // k is the order in which the elements were added to the node, total first and
                    // direct second.
                    BMM_Color_fl c = texels(pass, k, x, y);
                    map->PutPixels(x, y, 1, &c);
                }
            bake->GetBakeElement(k)->SetRenderBitmap(map);
        }
        // Counted per instance: each measureLight creates a new renderer, so its passes start at 0
        // again.
        ++pass;
        return 1;
    }
    RendParams params;
    int pass = 0;
};

class Measure : public MeterFixture {
  protected:
    // Registers the fakes under the class ids the measurement asks for, and the real bake plane
    // beside them. The descriptors are static so that they outlive this function.
    static void SetUpTestSuite() {
        static host::BuiltinClassDesc renderer("FakeLumo", RENDERER_CLASS_ID, kLumoID, "",
                                               []() -> Animatable* { return new FakeRenderer; });
        static host::BuiltinClassDesc total(
            "FakeTotal", BAKE_ELEMENT_CLASS_ID, Class_ID(0x10054126, 0x71c716c7), "",
            []() -> Animatable* { return new FakeElement(Class_ID(0x10054126, 0x71c716c7)); });
        static host::BuiltinClassDesc direct(
            "FakeDirect", BAKE_ELEMENT_CLASS_ID, Class_ID(0x72235166, 0x2f165f0f), "",
            []() -> Animatable* { return new FakeElement(Class_ID(0x72235166, 0x2f165f0f)); });
        for (ClassDesc* cd :
             {static_cast<ClassDesc*>(&renderer), static_cast<ClassDesc*>(&total),
              static_cast<ClassDesc*>(&direct), static_cast<ClassDesc*>(GetRendPlaneDesc())})
            host::ClassDirectory::instance().add(cd);
    }
    void SetUp() override {
        MeterFixture::SetUp();
        // A grid of 3 by 2 points: different counts each way, so that swapped rows and columns
        // would show up.
        meter->pblock2->SetValue(kWSegs, 0, 3);
        meter->pblock2->SetValue(kLSegs, 0, 2);
        meter->pblock2->SetValue(kWidth, 0, 20.0f);
        meter->pblock2->SetValue(kLength, 0, 10.0f);
        current = new FakeRenderer;
        ip()->AssignCurRenderer(current);
        texels = [](int, int, int, int) { return BMM_Color_fl{}; };
        bakeNothing = false;
        lightOnInPass.clear();
        watchedLight = nullptr;
    }
    void TearDown() override {
        // Unassigned before it is deleted, so that the host isn't left with a dangling current
        // renderer.
        ip()->AssignCurRenderer(nullptr);
        current->DeleteThis();
        MeterFixture::TearDown();
    }

    // Only its class id is looked at by measureLight; the baking is done by another instance.
    FakeRenderer* current = nullptr;
};

TEST_F(Measure, RowsScaleAndDaylightFactor) {
    // Total: 1 in red at bitmap row 0, column x + 1 in green at row 1; direct: half of it.
    texels = [](int, int k, int x, int y) {
        float v = y == 0 ? 1.0f : float(x + 1);
        return BMM_Color_fl{k == 0 ? v : v / 2, 0, 0, 1};
    };
    meter->measureLight(node);
    ASSERT_EQ(meter->pblock2->Count(kTotal), 6);
    // Bitmap row 0 is the grid's last row: points 3 to 5.
    for (int i : {3, 4, 5}) {
        EXPECT_FLOAT_EQ(value(kTotal, i), 500);
        EXPECT_FLOAT_EQ(value(kDirect, i), 250);
        EXPECT_FLOAT_EQ(value(kIndirect, i), 250);
        EXPECT_FLOAT_EQ(value(kDaylight, i), 100.0f * 500 / 25000);
    }
    // Point 2 is bitmap row 1, column 2: a sum of 3 times the scale of 500.
    EXPECT_FLOAT_EQ(value(kTotal, 2), 1500);
    EXPECT_STREQ(meter->pblock2->GetStr(kNodeName), "meter");
    // A white texel of total light: 1500 without a tone operator, daylight factor 6.
    texels = [](int, int, int, int) { return BMM_Color_fl{1, 1, 1, 1}; };
    meter->measureLight(node);
    EXPECT_FLOAT_EQ(value(kTotal, 0), 1500);
    // 1500 of the sky's 25000 is 6 percent.
    EXPECT_FLOAT_EQ(value(kDaylight, 0), 6.0f);
    // A tone operator of unit 3000 scales by it, is off while baking and active again after.
    ToneOperator op(3000);
    GetToneOperatorInterface()->SetToneOperator(&op);
    texels = [&](int, int, int, int) {
        // Checked at each texel of all four passes, so the operator has to stay off during the
        // daylight bake as well.
        EXPECT_FALSE(op.Active(0));
        return BMM_Color_fl{1, 1, 1, 1};
    };
    meter->measureLight(node);
    // op is a local variable, so the interface must let go of it before the test ends.
    GetToneOperatorInterface()->SetToneOperator(nullptr);
    EXPECT_FLOAT_EQ(value(kTotal, 0), 3000);
    EXPECT_TRUE(op.Active(0));
}

TEST_F(Measure, DirectionsFromTheTiltedPasses) {
    const float v = 2, c = std::cos(0.05f);
    texels = [&](int p, int, int, int) {
        // Light from straight above: both tilted passes see it weakened by cos 0.05, so x and y
        // solve to 0 and only z remains.
        float s = p == 0 ? v : v * c;
        return BMM_Color_fl{s, 0, 0, 1};
    };
    meter->measureLight(node);
    for (int i = 0; i < 6; ++i) {
        Point3 d = meter->pblock2->GetPoint3(kTotalDir, 0, i);
        // The tolerance is wide because x and y are differences of nearly equal floats divided by
        // sin 0.05, which enlarges rounding errors about 20 times.
        EXPECT_NEAR(d.x, 0, 1e-3);
        EXPECT_NEAR(d.y, 0, 1e-3);
        EXPECT_NEAR(d.z, 1, 1e-4);
    }
    // Light from +x: the pass tilted toward x sees more of it.
    texels = [](int p, int, int, int) {
        const Point3 n[3] = {{0, 0, 1},
                             {std::sin(0.05f), 0, std::cos(0.05f)},
                             {0, std::sin(0.05f), std::cos(0.05f)}};
        Point3 light = Point3(1, 0, 1).Normalize();
        // The daylight pass is number 3 and has no normal in the array, so it gets 0. For the
        // others the dot products are about 0.7071, 0.7416 and 0.7062.
        return BMM_Color_fl{p < 3 ? DotProd(n[p], light) : 0, 0, 0, 1};
    };
    meter->measureLight(node);
    Point3 d = meter->pblock2->GetPoint3(kTotalDir, 0, 0);
    EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-3);
}

TEST_F(Measure, PassesWithoutBitmapsLeaveZerosNotNaN) {
    bakeNothing = true;
    meter->measureLight(node);
    ASSERT_EQ(meter->pblock2->Count(kTotalDir), 6);
    Point3 d = meter->pblock2->GetPoint3(kTotalDir, 0, 0);
    // All three sums are 0, so the solved vector has no length and is stored as zero instead of
    // being divided by it.
    EXPECT_EQ(d, Point3(0, 0, 0));
    EXPECT_FLOAT_EQ(value(kTotal, 0), 0);
}

TEST_F(Measure, SceneIsRestoredAfterwards) {
    auto* on = static_cast<LightObject*>(GetDirLightDesc()->Create(FALSE));
    auto* off = static_cast<LightObject*>(GetOmniLightDesc()->Create(FALSE));
    // A light that is off beforehand shows whether the measurement switches on more than it
    // switched off.
    off->SetUseLight(FALSE);
    ip()->CreateObjectNode(on);
    ip()->CreateObjectNode(off);
    watchedLight = on;
    INode* a = ip()->CreateObjectNode(nullptr);
    INode* b = ip()->CreateObjectNode(nullptr);
    ip()->SelectNode(a);
    // Adds b to the selection. The measurement remembers the first selected node, so a alone is
    // expected back.
    ip()->SelectNode(b, 0);
    const int nodesBefore = int(ip()->SceneNodes().size());
    const int undoBefore = theHold.NumUndoEntries();
    meter->measureLight(node);
    // The three tilted passes see the scene's light on, and the daylight pass sees it off.
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), lightOnInPass);
    EXPECT_TRUE(on->GetUseLight());
    EXPECT_FALSE(off->GetUseLight());
    EXPECT_EQ(int(ip()->SceneNodes().size()), nodesBefore);  // no RendPlane left
    for (INode* n : ip()->SceneNodes())
        EXPECT_FALSE(n->GetObjectRef() && n->GetObjectRef()->ClassID() == kRendPlaneClassID);
    ASSERT_EQ(ip()->GetSelNodeCount(), 1);
    EXPECT_EQ(ip()->GetSelNode(0), a);
    EXPECT_EQ(theHold.NumUndoEntries(), undoBefore);
}

TEST_F(Measure, AnotherRendererChangesNothing) {
    class Other : public Renderer {
      public:
        Class_ID ClassID() override { return Class_ID(1, 2); }
    } other;
    ip()->AssignCurRenderer(&other);
    meter->measureLight(node);
    // The renderer check returns before any array is sized or the node's name is stored, so the
    // block keeps its initial state.
    EXPECT_EQ(meter->pblock2->Count(kTotal), 0);
    EXPECT_STREQ(meter->pblock2->GetStr(kNodeName), "");
    // other is a local variable and TearDown expects the fixture's renderer, so that one is
    // assigned again before the test ends.
    ip()->AssignCurRenderer(current);
}

}  // namespace
}  // namespace LumoLightMeter
