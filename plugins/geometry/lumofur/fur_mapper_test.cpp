#include "fur_mapper.h"

#include <gtest/gtest.h>

#include <host/texmap.h>

#include "fur_sctex.h"

namespace {

// One colour everywhere.
class ConstantMap : public Texmap {
  public:
    explicit ConstantMap(AColor c) : c_(c) {}
    AColor EvalColor(ShadeContext&) override { return c_; }

  private:
    AColor c_;
};

// The shading point's coordinates of channel 1 as colour, and their u as mono value: shows
// what the map was told about the root.
class UvwMap : public Texmap {
  public:
    AColor EvalColor(ShadeContext& sc) override {
        const Point3 uvw = sc.UVW(1);
        return {uvw.x, uvw.y, uvw.z, 1};
    }
    float EvalMono(ShadeContext& sc) override { return sc.UVW(1).x; }
};

// A unit right triangle in the z = 0 plane, moved by (10, 0, 0) into render space, with
// channel 1 coordinates equal to the object-space corners.
class FurMapperTest : public ::testing::Test {
  protected:
    FurMapperTest() {
        mesh.setNumVerts(3);
        mesh.setVert(0, {0, 0, 0});
        mesh.setVert(1, {1, 0, 0});
        mesh.setVert(2, {0, 1, 0});
        mesh.setNumFaces(1);
        mesh.faces[0].setVerts(0, 1, 2);
        mesh.setMapSupport(1);
        MeshMap* map = mesh.getMap(1);
        map->tv = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        map->tf[0].setTVerts(0, 1, 2);
        for (int k = 0; k < 3; ++k)
            corners[k] = mesh.getVert(k) * toRender;
    }

    Matrix3 toRender = Matrix3::Translation({10, 0, 0});
    Mesh mesh;
    Point3 corners[3];
    const Point3 bary{0.5f, 0.25f, 0.25f};  // object point (0.25, 0.25, 0)
    const Point3 root{10.25f, 0.25f, 0};
    const Point3 normal{0, 0, 1};
};

TEST_F(FurMapperTest, WithoutMapsOrDetailEveryValueIsNeutral) {
    FurParams params;
    HostMeshView view(mesh, toRender);
    FurMapper mapper(params, view, Point3(0, 0, 0));
    EXPECT_EQ(mapper.getLengthMult(0, bary, root, normal), 1.0f);
    EXPECT_EQ(mapper.getBendMult(0, bary, root, normal), 1.0f);
    EXPECT_EQ(mapper.getGravityMult(0, bary, root, normal), 1.0f);
    EXPECT_EQ(mapper.getDensity(0, bary, root, normal), 1.0f);
    EXPECT_EQ(mapper.getThicknessMult(0, bary, root, normal), 1.0f);
    const Point3 tilted(0.3f, -0.2f, 0.9f);
    EXPECT_EQ(mapper.getBendDirection(0, bary, root, tilted, corners), tilted);
    EXPECT_EQ(mapper.getInitialDirection(0, bary, root, tilted, corners), tilted);
}

TEST_F(FurMapperTest, ScalarMapsAreReadAtTheRootsCoordinates) {
    UvwMap uvw;
    FurParams params;
    params.lengthMap = params.bendMap = params.gravityMap = params.densityMap =
        params.thicknessMap = &uvw;
    HostMeshView view(mesh, toRender);
    FurMapper mapper(params, view, Point3(0, 0, 0));
    // u at the root is 0.5 * 0 + 0.25 * 1 + 0.25 * 0.
    EXPECT_FLOAT_EQ(mapper.getLengthMult(0, bary, root, normal), 0.25f);
    EXPECT_FLOAT_EQ(mapper.getBendMult(0, bary, root, normal), 0.25f);
    EXPECT_FLOAT_EQ(mapper.getGravityMult(0, bary, root, normal), 0.25f);
    EXPECT_FLOAT_EQ(mapper.getDensity(0, bary, root, normal), 0.25f);
    EXPECT_FLOAT_EQ(mapper.getThicknessMult(0, bary, root, normal), 0.25f);
}

TEST_F(FurMapperTest, DirectionMapsReadTheColourInTheFacesTextureFrame) {
    struct Case {
        AColor colour;
        Point3 expected;
    };
    // The texture frame of this face is U = x, V = y, so red leans the hair along x and green
    // along y; blue scales the normal.
    const Case cases[] = {
        {{0.5f, 0.5f, 1}, {0, 0, 1}},
        {{1, 0.5f, 0}, {0.5f, 0, 0}},
        {{0.5f, 0, 0.5f}, {0, -0.5f, 0.5f}},
        {{0, 1, 2}, {-0.5f, 0.5f, 2}},
    };
    for (const Case& c : cases) {
        ConstantMap map(c.colour);
        FurParams params;
        params.bendDirectionMap = params.initialDirectionMap = &map;
        HostMeshView view(mesh, toRender);
        FurMapper mapper(params, view, Point3(0, 0, 0));
        for (const Point3& d : {mapper.getBendDirection(0, bary, root, normal, corners),
                                mapper.getInitialDirection(0, bary, root, normal, corners)}) {
            EXPECT_NEAR(d.x, c.expected.x, 1e-6f);
            EXPECT_NEAR(d.y, c.expected.y, 1e-6f);
            EXPECT_NEAR(d.z, c.expected.z, 1e-6f);
        }
    }
}

TEST_F(FurMapperTest, WithoutCoordinatesTheFrameIsBuiltFromTheNormal) {
    ConstantMap map(AColor(1, 0.5f, 0.5f));
    FurParams params;
    params.bendDirectionMap = &map;
    params.baseMapChannel = 5;  // a channel the mesh lacks
    HostMeshView view(mesh, toRender);
    FurMapper mapper(params, view, Point3(0, 0, 0));
    // N = y: U = N x z = x, V = N x U = -z.
    const Point3 d = mapper.getBendDirection(0, bary, root, Point3(0, 1, 0), corners);
    EXPECT_NEAR(d.x, 0.5f, 1e-6f);
    EXPECT_NEAR(d.y, 0.5f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    // N along z has no horizontal axis across it; the frame still gives a direction.
    const Point3 up = mapper.getBendDirection(0, bary, root, Point3(0, 0, 1), corners);
    EXPECT_NEAR(up.Length(), std::sqrt(0.25f + 0.25f), 1e-6f);
    EXPECT_FALSE(std::isnan(up.x) || std::isnan(up.y) || std::isnan(up.z));
}

TEST_F(FurMapperTest, TextureFrameFollowsRotatedAndDegenerateCoordinates) {
    // Coordinates turned by 90 degrees: u runs along y and v along -x.
    MeshMap* map = mesh.getMap(1);
    map->tv = {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    HostMeshView view(mesh, toRender);
    Point3 u, v;
    ASSERT_TRUE(furTextureFrame(view, 0, 1, corners, u, v));
    EXPECT_NEAR(u.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v.x, -1.0f, 1e-6f);
    // All corners at one coordinate: no axis at all, and nothing divided by zero.
    map->tv = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    ASSERT_TRUE(furTextureFrame(view, 0, 1, corners, u, v));
    EXPECT_EQ(u, Point3());
    EXPECT_EQ(v, Point3());
    EXPECT_FALSE(furTextureFrame(view, 0, 2, corners, u, v));
}

TEST_F(FurMapperTest, LevelOfDetailThinsAndThickensPastTheStartDistance) {
    struct Case {
        float distance;
        float density, thickness;
    };
    // Start 1000, rate 1000: unchanged up to the start, half the hairs twice as thick at 2000.
    const Case cases[] = {{500, 1, 1}, {1000, 1, 1}, {2000, 0.5f, 2}, {4000, 0.25f, 4}};
    for (const Case& c : cases) {
        FurParams params;
        params.lodOn = 1;
        params.lodStartDistance = 1000;
        params.lodRate = 1000;
        HostMeshView view(mesh, toRender);
        FurMapper mapper(params, view, root + Point3(0, 0, c.distance));
        EXPECT_FLOAT_EQ(mapper.getDensity(0, bary, root, normal), c.density) << c.distance;
        EXPECT_FLOAT_EQ(mapper.getThicknessMult(0, bary, root, normal), c.thickness) << c.distance;
        params.lodOn = 0;
        EXPECT_EQ(mapper.getDensity(0, bary, root, normal), 1.0f);
    }
}

TEST_F(FurMapperTest, LevelOfDetailWithNoRateRemovesDistantHairsWithoutDividingByZero) {
    FurParams params;
    params.lodOn = 1;
    params.lodStartDistance = 10;
    params.lodRate = 0;
    HostMeshView view(mesh, toRender);
    FurMapper mapper(params, view, root + Point3(0, 0, 50));
    EXPECT_EQ(mapper.getDensity(0, bary, root, normal), 0.0f);
    EXPECT_EQ(mapper.getThicknessMult(0, bary, root, normal), 1.0f);
}

TEST_F(FurMapperTest, ShadeContextDescribesTheRoot) {
    HostMeshView view(mesh, toRender);
    FurSCTex sc(view, 0, bary);
    EXPECT_EQ(sc.P(), root);
    EXPECT_EQ(sc.PObj(), root);
    EXPECT_EQ(sc.Normal(), Point3(0, 0, 1));
    EXPECT_EQ(sc.V(), Point3(0, 0, -1));
    EXPECT_EQ(sc.ProjType(), 1);
    EXPECT_EQ(sc.NodeID(), -1);
    EXPECT_EQ(sc.DUVW(1), Point3(0.001f, 0.001f, 0.001f));
    EXPECT_EQ(sc.filterMaps, 0);
    EXPECT_EQ(sc.UVW(1), Point3(0.25f, 0.25f, 0));
    EXPECT_EQ(sc.UVW(3), Point3()) << "a channel the mesh lacks";
    EXPECT_EQ(sc.UVW(-1), Point3());
    EXPECT_EQ(sc.UVW(1000), Point3());
    // The box runs from (10, 0, 0) to (11, 1, 0): flat in z.
    const Point3 rel = sc.PObjRelBox();
    EXPECT_FLOAT_EQ(rel.x, -0.5f);
    EXPECT_FLOAT_EQ(rel.y, -0.5f);
    EXPECT_EQ(rel.z, 0.0f);

    // What a map holding the host's context reads there.
    ShadeContext& map = sc;
    EXPECT_EQ(map.PObjRelBox(), rel);
    EXPECT_EQ(map.ObjectBox().pmin, Point3(10, 0, 0));
    EXPECT_EQ(map.ObjectBox().pmax, Point3(11, 1, 0));
    EXPECT_EQ(map.DPObj(), Point3());
    EXPECT_EQ(map.CamPos(), Point3());
    EXPECT_EQ(map.ReflectVector(), Point3(0, 0, 1));
    EXPECT_EQ(map.RefractVector(1.5f), Point3(0, 0, 1));
    EXPECT_EQ(map.GetIOR(), 1.0f);
    Point2 uv{3, 4}, duv{5, 6};
    map.ScreenUV(uv, duv);
    EXPECT_EQ(uv.x + uv.y + duv.x + duv.y, 0.0f);
    EXPECT_EQ(map.EvalEnvironMap(nullptr, Point3(1, 0, 0)), AColor(0, 0, 0, 1));
    Color bg(0.2f, 0.3f, 0.4f), transparency(1, 1, 1);
    map.GetBGColor(bg, transparency);
    EXPECT_EQ(bg, Color(0.2f, 0.3f, 0.4f)) << "left as it was";
}

TEST(HostShadeContext, ReflectsAndRefractsTheViewAboutTheNormal) {
    ShadeContext sc;
    sc.SetNormal(Point3(0, 0, 1));
    sc.SetView(Point3(1, 0, -1).Normalize());
    const Point3 r = sc.ReflectVector();
    EXPECT_NEAR(r.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(r.z, 0.70710678f, 1e-6f);
    // Into a denser medium the ray bends towards the normal; at a ratio of 1 it goes straight.
    const Point3 t = sc.RefractVector(1.5f);
    EXPECT_NEAR(t.x, 0.70710678f / 1.5f, 1e-6f);
    EXPECT_LT(t.z, -0.70710678f);
    const Point3 straight = sc.RefractVector(1.0f);
    EXPECT_NEAR(straight.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(straight.z, -0.70710678f, 1e-6f);
    // Past the critical angle, out of a denser medium: reflected.
    EXPECT_EQ(sc.RefractVector(0.5f), sc.ReflectVector());
}

TEST_F(FurMapperTest, DamagedChannelsAnswerNoCoordinates) {
    mesh.getMap(1)->tf[0].setTVerts(0, 1, 7);  // a corner past the channel's vertices
    HostMeshView view(mesh, toRender);
    FurSCTex sc(view, 0, bary);
    EXPECT_EQ(sc.UVW(1), Point3());
    FurSCTex outside(view, 4, bary);  // a face the mesh lacks
    EXPECT_EQ(outside.P(), Point3());
    EXPECT_EQ(outside.UVW(1), Point3());
}

}  // namespace
