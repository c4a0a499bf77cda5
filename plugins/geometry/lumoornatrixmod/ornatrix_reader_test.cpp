// Reading Ornatrix hair: counts, compact storage, transforms, widths with curves and maps,
// and material ids, through the interfaces and through the class's members.
#include <gtest/gtest.h>

#include <host.h>
#include <ornatrix_hair.h>

#include "ornatrix_reader.h"

namespace LumoUtils {
namespace {

using outside::OrnatrixHairObject;
using outside::OrnatrixMeshHair;

// Strand i of `counts[i]` points along +z of its frame (point j at z = j), moved to x = 10 i
// by its transform; UVW (i / 10, j / 10, 0).
std::vector<OrnaStrand> strandsOf(const std::vector<int>& counts,
                                  const std::vector<std::uint32_t>& faces = {}) {
    std::vector<OrnaStrand> out;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        OrnaStrand s;
        s.transform = Matrix3::Translation({10.0f * float(i), 0, 0});
        for (int j = 0; j < counts[i]; ++j) {
            s.points.push_back(Point3(0, 0, float(j)));
            s.uvws.push_back(Point3(0.1f * float(i), 0.1f * float(j), 0));
        }
        // Strands beyond the end of the faces list are rooted on face 0.
        s.face = i < faces.size() ? faces[i] : 0;
        out.push_back(std::move(s));
    }
    return out;
}

// Counts a width map's evaluations and where they were.
class ProbeMap : public Texmap {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    void Update(TimeValue, Interval&) override { ++updates; }
    float EvalMono(ShadeContext& sc) override {
        points.push_back(sc.P());
        // Differs from the default scale of 1, so a strand whose scale was never written would
        // show up in the results.
        return 0.5f;
    }
    int updates = 0;
    std::vector<Point3> points;
};

TEST(OrnatrixReader, StoresStrandsCompactlyReadingEachFromItsOwnFirstPoint) {
    OrnatrixHairObject hair;
    // The one-point strand sits in the middle so that Ornatrix's numbering and the compact storage
    // drift apart after it.
    hair.useStrands(strandsOf({3, 3, 1, 4}));
    hair.Eval(0);
    HairBuffer b;
    ASSERT_TRUE(readOrnatrixHair(&hair, 0, b, 0, Matrix3::Translation({0, 5, 0})));
    EXPECT_EQ(b.uniform, 0);
    EXPECT_EQ(b.counts, (std::vector<int>{3, 3, 0, 4}));
    // The emptied strand 2 takes no room, so it shares offset 6 with strand 3.
    EXPECT_EQ(b.offsets, (std::vector<int>{0, 3, 6, 6}));
    EXPECT_EQ(b.pointTotal, 10) << "the dropped point is not counted";
    EXPECT_EQ(b.points.size(), 10u);
    // Strand 3 starts at Ornatrix's point 7 (3 + 3 + 1), moved to x = 30 and then y = 5.
    EXPECT_EQ(b.points[6], Point3(30, 5, 0));
    EXPECT_EQ(b.points[9], Point3(30, 5, 3));
    EXPECT_EQ(b.uvws[0][9], Point3(0.3f, 0.3f, 0));
    EXPECT_FLOAT_EQ(b.widths[9], 0.2f) << "the object's width";
    EXPECT_EQ(b.boxMargin, 1.0f);
    EXPECT_EQ(b.sideA.size(), 10u);

    hair.useStrands(strandsOf({4, 4, 4}));
    HairBuffer u;
    ASSERT_TRUE(readOrnatrixHair(&hair, 1, u, 0, Matrix3()));
    // Equal counts collapse to a single stored count and no offsets; the total is still 3 strands
    // times 4 points.
    EXPECT_EQ(u.uniform, 1);
    EXPECT_EQ(u.counts, (std::vector<int>{4}));
    EXPECT_TRUE(u.offsets.empty());
    EXPECT_EQ(u.pointTotal, 12);
    EXPECT_EQ(u.wFlag, 1);

    hair.useStrands(strandsOf({1, 1}));
    HairBuffer ones;
    ASSERT_TRUE(readOrnatrixHair(&hair, 0, ones, 0, Matrix3()));
    // Both strands drop to zero points, which is again a uniform count, so one 0 stands for the
    // two of them.
    EXPECT_EQ(ones.counts, (std::vector<int>{0}));
    EXPECT_EQ(ones.pointTotal, 0);
}

TEST(OrnatrixReader, WidthCurvesAlongTheStrandOnBothPaths) {
    OrnatrixHairObject hair;
    // Width 2 falling to a tip of 0 gives a linear taper. Points at x = 0, 0.25, 0.5, 0.75 and 1
    // get 2, 1.5, 1, 0.5 and 0.
    hair.GetParamBlock(0)->SetValue(outside::ox_tipWidth, 0, 0.0f);
    hair.GetParamBlock(0)->SetValue(outside::ox_width, 0, 2.0f);
    hair.useStrands(strandsOf({5}));
    hair.Eval(0);
    HairBuffer b;
    ASSERT_TRUE(readOrnatrixHair(&hair, 0, b, 0, Matrix3()));
    EXPECT_EQ(b.widths, (std::vector<float>{2.0f, 1.5f, 1.0f, 0.5f, 0.0f}));

    OrnatrixMeshHair old;
    old.GetParamBlock(0)->SetValue(outside::ox_tipWidth, 0, 0.0f);
    old.GetParamBlock(0)->SetValue(outside::ox_width, 0, 2.0f);
    old.useStrands(strandsOf({5}));
    old.Eval(0);
    HairBuffer without;
    // The evaluator is a global shared with other tests, so this test sets it explicitly before
    // each read that depends on it and leaves it null at the end.
    ornaCurveEvaluator = nullptr;
    ASSERT_TRUE(readOrnatrixHair(&old, 0, without, 0, Matrix3()));
    EXPECT_EQ(without.widths, (std::vector<float>(5, 2.0f))) << "no evaluator: plain widths";
    // Straight line between the curve's two end values, enough to reproduce the taper the width
    // interface gave above.
    ornaCurveEvaluator = [](const OrnaCurveDiagramData* c, float x) {
        return c->y[0] + (c->y[1] - c->y[0]) * x;
    };
    HairBuffer with;
    ASSERT_TRUE(readOrnatrixHair(&old, 0, with, 0, Matrix3()));
    EXPECT_EQ(with.widths, (std::vector<float>{2.0f, 1.5f, 1.0f, 0.5f, 0.0f}));
    ornaCurveEvaluator = nullptr;

    // The strand interface without the width interface: widths from the object's members.
    hair.answerWidth = false;
    // The reader still takes the strands from the interface but finds no width record. The
    // evaluator is null again by now, so the members yield the plain width 2 at all five points
    // despite the tip width of 0.
    HairBuffer members;
    ASSERT_TRUE(readOrnatrixHair(&hair, 0, members, 0, Matrix3()));
    EXPECT_EQ(members.widths, (std::vector<float>(5, 2.0f)));
}

// Two strands of 3 points with `map` (owned by the hair) as their width map, read into b.
bool readWithWidthMap(OrnatrixHairObject& hair, Texmap* map, HairBuffer& b) {
    // The hair takes ownership of the map, which is why callers create it with new and never
    // delete it.
    hair.GetParamBlock(0)->SetValue(outside::ox_widthMap, 0, map);
    hair.useStrands(strandsOf({3, 3}));
    hair.Eval(0);
    return readOrnatrixHair(&hair, 0, b, 0, Matrix3());
}

TEST(OrnatrixReader, EvaluatesTheWidthMapOncePerStrandAtItsRoot) {
    OrnatrixHairObject hair;
    auto* map = new ProbeMap;
    HairBuffer b;
    ASSERT_TRUE(readWithWidthMap(hair, map, b));
    // Two strands share one update, and the map is evaluated twice rather than once for each of
    // the six points.
    EXPECT_EQ(map->updates, 1);
    ASSERT_EQ(map->points.size(), 2u);
    // Strand 1's root UVW is (0.1, 0, 0), which the reader scales by 100 to (10, 0, 0).
    EXPECT_EQ(map->points[1], Point3(10, 0, 0)) << "100 times strand 1's root UVW";
    EXPECT_EQ(b.widthScales, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_NEAR(b.sideA[0].Length(), 0.1f, 1e-5f) << "width 0.2 times the map's 0.5";
}

// What a 3D or environment-reading map asks of the context it is evaluated in.
class ContextProbeMap : public Texmap {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    float EvalMono(ShadeContext& sc) override {
        box = sc.ObjectBox();
        relBox = sc.PObjRelBox();
        dRelBox = sc.DPObjRelBox() + sc.DPObj();
        reflect = sc.ReflectVector();
        refract = sc.RefractVector(1.5f);
        environment = sc.EvalEnvironMap(nullptr, reflect);
        // Starts from ones so that a zero sum afterwards shows that the context wrote to the
        // vectors.
        Point3 bump[2] = {Point3(1, 1, 1), Point3(1, 1, 1)};
        bumpAnswer = sc.BumpBasisVectors(bump, 0, 1);
        bumpVectors = bump[0] + bump[1];
        light = sc.Light(0);
        superSampled = sc.IsSuperSampleOn() || sc.IsTextureSuperSampleOn() || sc.GetNSuperSample();
        ranges = sc.RayConeAngle() + sc.CamNearRange() + sc.CamFarRange();
        // Nonzero for the same reason as bump: the context has to overwrite both.
        Point2 uv(1, 1), duv(1, 1);
        sc.ScreenUV(uv, duv);
        screen = uv + duv;
        return 1;
    }
    Box3 box;
    Point3 relBox, dRelBox, reflect, refract, bumpVectors;
    AColor environment;
    // This and the initial values below differ from what the test expects, so a query that was
    // never made fails its check instead of passing by default.
    int bumpAnswer = -1;
    ObjLightDesc* light = reinterpret_cast<ObjLightDesc*>(1);
    bool superSampled = true;
    float ranges = -1;
    Point2 screen{-1, -1};
};

TEST(OrnatrixReader, WidthMapSeesTheRootInAUnitBoxWithNeutralViewAndEnvironment) {
    OrnatrixHairObject hair;
    auto* map = new ContextProbeMap;
    HairBuffer b;
    // The map is evaluated for both strands and keeps only the latest answers, so the checks below
    // see strand 1, whose root lies at x = 10.
    ASSERT_TRUE(readWithWidthMap(hair, map, b));
    EXPECT_EQ(map->box.pmin, Point3(-1, -1, -1));
    EXPECT_EQ(map->box.pmax, Point3(1, 1, 1));
    EXPECT_EQ(map->relBox, Point3(10, 0, 0)) << "the point itself: 100 times the root UVW";
    EXPECT_EQ(map->dRelBox, Point3());
    EXPECT_EQ(map->reflect, Point3(0, 0, -1));
    EXPECT_EQ(map->refract, Point3(0, 0, 1));
    EXPECT_EQ(map->environment, AColor(0, 0, 0, 1)) << "black, opaque";
    EXPECT_EQ(map->bumpAnswer, 0);
    EXPECT_EQ(map->bumpVectors, Point3());
    EXPECT_EQ(map->light, nullptr);
    EXPECT_FALSE(map->superSampled);
    EXPECT_EQ(map->ranges, 0.0f);
    EXPECT_EQ(map->screen, Point2());
}

TEST(OrnatrixReader, MaterialIdsFromTheRootFacesOfTheDistributionMesh) {
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setNumFaces(3);
    // Faces 0, 1 and 2 get material ids 5, 6 and 7.
    for (int f = 0; f < 3; ++f)
        mesh.faces[std::size_t(f)].setMatID(MtlID(5 + f));
    // The two classes cover both routes to the root faces: the strand interface's root records and
    // the distribution items among the class's members.
    for (Object* obj : {static_cast<Object*>(new OrnatrixHairObject),
                        static_cast<Object*>(new OrnatrixMeshHair)}) {
        auto* hair = dynamic_cast<outside::OrnatrixHair*>(obj);
        // The strands are rooted on faces 2, 3 and 0. The mesh has only faces 0 to 2, so the
        // second strand falls back to id 0 while the others get 7 and 5.
        hair->useStrands(strandsOf({2, 2, 2}, {2, 3, 0}), &mesh);
        hair->Eval(0);
        HairBuffer b;
        ASSERT_TRUE(readOrnatrixHair(obj, 0, b, 0, Matrix3()));
        EXPECT_EQ(b.materialIds, (std::vector<std::uint32_t>{7, 0, 5}));
        obj->DeleteThis();
    }
}

TEST(OrnatrixReader, RefusesObjectsThatAreNotOrnatrixHair) {
    // The built-in classes must be registered before the directory can find the sphere.
    host::registerBuiltinClasses();
    auto* sphere =
        static_cast<Object*>(host::ClassDirectory::instance().find("Sphere")->Create(FALSE));
    HairBuffer b;
    // A marker value: a refused object must leave the buffer as it was, so the 3 has to survive
    // the call.
    b.pointTotal = 3;
    EXPECT_FALSE(readOrnatrixHair(sphere, 0, b, 0, Matrix3()));
    EXPECT_EQ(b.pointTotal, 3) << "untouched";
    // A null object is refused before anything is asked of it.
    EXPECT_FALSE(readOrnatrixHair(nullptr, 0, b, 0, Matrix3()));
    sphere->DeleteMe();
}

}  // namespace
}  // namespace LumoUtils
