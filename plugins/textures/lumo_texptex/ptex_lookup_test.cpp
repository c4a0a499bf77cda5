/*
 * Checks that hits become the right Ptex face and coordinates and that channel values become the
 * right colour, with small meshes built in memory and no Ptex file. The face tests wrap a mesh in
 * a view, set it up, make a hit with hitAt and give both to findPtexFace. The colour tests fill a
 * PtexColorRule through chooseChannels or chooseColorSpace and feed it plain arrays. The last test
 * runs findPtexFace without and with the frames of buildFrames and holds both to the same answer.
 */
#include "ptex_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

#include <host/assetmanagement.h>
#include <lumocore/shade_facets.h>

#include "identity_mapping.h"

namespace LumoUtils {
namespace {

// The unit square as one quad (0, 1, 2, 3), rendered as the triangles (0, 1, 2), (2, 3, 0).
struct UnitQuad {
    // Both meshes list the same vertices under the same indices. The lookup relies on that: it
    // finds the quad corner a triangle leaves out by comparing vertex indices.
    UnitQuad() {
        for (Point3 p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)}) {
            poly.NewVert(p);
            mesh.verts.push_back(p);
        }
        poly.NewFace({0, 1, 2, 3});
        for (auto [a, b, c] : {std::tuple{0u, 1u, 2u}, std::tuple{2u, 3u, 0u}}) {
            Face f;
            f.setVerts(a, b, c);
            mesh.faces.push_back(f);
        }
    }
    MNMesh poly;
    Mesh mesh;
};

// A hit at point p of render triangle `face` of `mesh`.
LumoContext hitAt(const Mesh& mesh, int face, const Point3& p) {
    LumoContext ctx;
    const Face& f = mesh.faces[std::size_t(face)];
    HitRecord& h = ctx.hit;
    h.faceIndex = face;
    h.faceBase = mesh.verts[f.v[0]];
    h.faceEdge1 = mesh.verts[f.v[1]] - h.faceBase;
    h.faceEdge2 = mesh.verts[f.v[2]] - h.faceBase;
    h.geomNormal = CrossProd(h.faceEdge1, h.faceEdge2).Normalize();
    // The lookup rebuilds the point from the base, the edges and bary.y and bary.z, so the
    // barycentrics must describe p exactly; basisCoords solves for the two edge weights and the
    // first vertex takes the rest.
    double s, t;
    basisCoords(h.faceEdge1, h.faceEdge2, p - h.faceBase, s, t);
    h.bary = Point3(float(1 - s - t), float(s), float(t));
    // Point and reference point start equal, which means no offset; a test that wants a moved
    // point changes hit.point afterwards.
    for (int a = 0; a < 3; ++a)
        h.point[a] = ctx.Pref[a] = p[a];
    ctx.hitValid = true;
    return ctx;
}

TEST(PtexFaceLookup, AQuadsTwoTrianglesMeetInOneFaceFrame) {
    UnitQuad q;
    OrigPolyMesh view(q.poly, q.mesh);
    view.setUp(false);
    // On the unit square the expected (u, v) is simply (x, y) of the point. Triangle 0 leaves out
    // corner 3, so its frame starts at corner (3 + 2) % 4 = 1: the point (0.7, 0.6) gets s = 0.6
    // and t = 0.3 there, and the turn gives u = 1 - t = 0.7 and v = s = 0.6. Triangle 1 leaves out
    // corner 1 and starts at corner 3, yet must land in the same frame.
    struct Case {
        int triangle;
        Point3 p;
        float u, v;
    } cases[] = {
        {0, {0.001f, 0.0005f, 0}, 0.001f, 0.0005f},  // near corner 0
        {0, {0.999f, 0.001f, 0}, 0.999f, 0.001f},    // near corner 1
        {0, {0.7f, 0.6f, 0}, 0.7f, 0.6f},
        {1, {0.999f, 0.9995f, 0}, 0.999f, 0.9995f},  // near corner 2
        {1, {0.001f, 0.999f, 0}, 0.001f, 0.999f},    // near corner 3
        {0, {0.5f, 0.5f, 0}, 0.5f, 0.5f},            // on the shared diagonal, from either side
        {1, {0.5f, 0.5f, 0}, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        LumoContext ctx = hitAt(q.mesh, c.triangle, c.p);
        PtexFaceCoords fc;
        ASSERT_TRUE(findPtexFace(ctx, view, true, 1, false, fc));
        EXPECT_EQ(fc.faceId, 0);
        EXPECT_NEAR(fc.u, c.u, 1e-5f) << c.triangle;
        EXPECT_NEAR(fc.v, c.v, 1e-5f) << c.triangle;
    }
}

TEST(PtexFaceLookup, FirstFaceIdsCountQuadsOnceAndOtherPolygonsPerCorner) {
    MNMesh poly;
    for (int i = 0; i < 12; ++i)
        poly.NewVert(Point3(float(i), float(i * i % 5), 0));
    poly.NewFace({0, 1, 2, 3});
    poly.NewFace({0, 1, 2});
    poly.NewFace({0, 1, 2, 3, 4});
    poly.NewFace({5, 6, 7, 8});
    Mesh mesh;
    poly.OutToTri(mesh);
    OrigPolyMesh view(poly, mesh);
    view.setUp(false);
    EXPECT_EQ(view.numTriangles, 2 + 1 + 3 + 2);
    // A quad takes one id and any other polygon one per corner: the quad has 0, the triangle 1 to
    // 3, the pentagon 4 to 8, and the last quad 9.
    const int first[] = {0, 1, 4, 9};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(view.firstFaceId(p), first[p]);
    // Triangles follow polygon order: 0 and 1 belong to the first quad, 2 to the triangle, 3 to 5
    // to the pentagon, 6 and 7 to the last quad.
    EXPECT_EQ(view.polygonOf(2), 1);
    EXPECT_EQ(view.polygonOf(5), 2);
    EXPECT_EQ(view.polygonOf(7), 3);

    // A render mesh with fewer triangles than the polygons own: nothing past it is written,
    // and the triangles it has keep their polygons.
    Mesh shorter = mesh;
    shorter.faces.resize(3);
    OrigPolyMesh cut(poly, shorter);
    cut.setUp(false);
    EXPECT_EQ(cut.polygonOf(2), 1);
    EXPECT_EQ(cut.polygonOf(3), -1);
}

TEST(PtexFaceLookup, APentagonTakesOneIdPerCorner) {
    MNMesh poly;
    for (int i = 0; i < 5; ++i) {
        float a = 6.2831853f * float(i) / 5;
        poly.NewVert(Point3(std::cos(a), std::sin(a), 0));
    }
    poly.NewFace({0, 1, 2, 3, 4});
    Mesh mesh;
    poly.OutToTri(mesh);
    OrigPolyMesh view(poly, mesh);
    view.setUp(false);
    // Near corner 3, which lies in the fan's triangle (0, 2, 3) or (0, 3, 4).
    Point3 near3 = poly.P(3) * 0.95f;
    // Either fan triangle would do: the corner sub-face is chosen from the position of the point,
    // not from the triangle that was hit.
    int tri = 1;
    LumoContext ctx = hitAt(mesh, tri, near3);
    PtexFaceCoords fc;
    ASSERT_TRUE(findPtexFace(ctx, view, true, 5, false, fc));
    // The first id is 0, so corner 3 has id 3. The point lies a twentieth of the way to the
    // centre, which puts u at about 0.07.
    EXPECT_EQ(fc.faceId, 3);
    EXPECT_GE(fc.u, 0);
    EXPECT_LT(fc.u, 0.2f) << "close to the sub-face's corner";
}

TEST(PtexFaceLookup, HitsWithoutAFaceOfTheTextureGiveWhite) {
    UnitQuad q;
    OrigPolyMesh view(q.poly, q.mesh);
    view.setUp(false);
    PtexColorRule rule;
    PtexFilterSettings settings;
    LumoContext none = hitAt(q.mesh, 0, {0.5f, 0.2f, 0});
    none.hit.faceIndex = -1;
    PtexFaceCoords fc;
    EXPECT_FALSE(findPtexFace(none, view, true, 1, false, fc));
    LumoContext past = hitAt(q.mesh, 0, {0.5f, 0.2f, 0});
    EXPECT_FALSE(findPtexFace(past, view, true, 0, false, fc)) << "face 0 past numFaces 0";
    // Neither call passes a filter, so white comes back whatever the hit holds; the second has no
    // view either.
    AColor c = evalPtex(none, &view, true, 1, nullptr, settings, rule);
    EXPECT_EQ(c, AColor(1, 1, 1, 1));
    EXPECT_EQ(evalPtex(past, nullptr, true, 1, nullptr, settings, rule), AColor(1, 1, 1, 1));
}

TEST(PtexFaceLookup, AMovedPointMovesTheBarycentricsOnce) {
    UnitQuad q;
    OrigPolyMesh view(q.poly, q.mesh);
    view.setUp(false);
    LumoContext ctx = hitAt(q.mesh, 0, {0.6f, 0.3f, 0});
    // The barycentrics still describe (0.6, 0.3). The lookup turns the offset of 0.1 into edge
    // weights and adds it, giving u = 0.7; adding it twice would give 0.8.
    ctx.hit.point[0] += 0.1;  // a bump's finite difference
    ctx.flags |= kContextMovedPoint;
    PtexFaceCoords fc;
    ASSERT_TRUE(findPtexFace(ctx, view, true, 1, false, fc));
    EXPECT_NEAR(fc.u, 0.7f, 1e-5f);
    EXPECT_NEAR(fc.v, 0.3f, 1e-5f);
}

TEST(PtexColor, GammaAndSRGBConvertRedGreenBlueOnly) {
    PtexColorRule rule;
    rule.red = 0, rule.green = 1, rule.blue = 2, rule.first = 0;
    // An inverse gamma of 1/2.2 becomes a power of 2.2, and 0.5 to that power is about 0.2176.
    chooseColorSpace(1, 1, 1.0f / 2.2f, rule);
    float values[3] = {0.5f, 0.001f, 1.0f};
    AColor c = rule.color(values);
    EXPECT_NEAR(c.r, 0.217638f, 1e-6f);
    EXPECT_FLOAT_EQ(c.g, 0.001f) << "at or below 0.001 stays";
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    chooseColorSpace(0, 1, 1.0f / 2.2f, rule);
    EXPECT_FLOAT_EQ(rule.color(values).r, 0.5f) << "gamma type none never converts";
    // The two inputs fall on either side of the 0.04045 threshold: 0.04 is divided by 12.92, while
    // 0.5 takes the power branch.
    chooseColorSpace(1, 2, 1.0f, rule);
    float srgb[3] = {0.04f, 0.5f, 0};
    EXPECT_NEAR(rule.color(srgb).r, 0.003096f, 1e-6f);
    EXPECT_NEAR(rule.color(srgb).g, 0.214041f, 1e-6f);
    gammaMgr.enable = TRUE;
    gammaMgr.dispGamma = 2.2f;
    // The inverse gamma of 1 passed here would leave the colours unconverted, so the converted
    // result shows that the display gamma replaced it.
    chooseColorSpace(2, 1, 1.0f, rule);
    EXPECT_NEAR(rule.color(values).r, 0.217638f, 1e-6f) << "the host's display gamma";
    // gammaMgr is shared by the whole process, so the switch goes off again here. With it off,
    // gamma type 2 falls back to linear even though the colour space asks for gamma.
    gammaMgr.enable = FALSE;
    chooseColorSpace(2, 1, 1.0f / 2.2f, rule);
    EXPECT_EQ(rule.space, ColorSpace::Linear);
}

TEST(PtexColor, AutoChannelsFollowTheTexturesChannelsAndAlpha) {
    struct Case {
        int n, alpha;
        PtexChannelSettings s;
        int r, g, b, a;
    } cases[] = {
        {4, 3, {}, 0, 1, 2, 3},
        {4, 0, {}, 1, 2, 3, 0},
        {1, -1, {}, 0, 0, 0, -1},
        {3, -1, {}, 0, 1, 2, -1},
        {2, 0, {}, 1, 1, 1, 0},
        {6, 5, {}, 0, 1, 2, 5},
        // Manual channels are kept inside the texture, alpha too.
        {3, -1, {7, 1, 9, 1000000, false, true, AlphaType::FromTexture}, 2, 1, 2, 2},
    };
    for (const Case& c : cases) {
        PtexColorRule rule;
        chooseChannels(c.s, c.n, c.alpha, rule);
        EXPECT_EQ(rule.red, c.r) << c.n << " " << c.alpha;
        EXPECT_EQ(rule.green, c.g);
        EXPECT_EQ(rule.blue, c.b);
        EXPECT_EQ(rule.alpha, c.a);
        // The filter reads the channels from first to last, so both ends must lie inside the
        // texture, even for the manual indices 7, 9 and 1000000.
        EXPECT_GE(rule.first, 0);
        EXPECT_LT(rule.last, c.n);
    }
    // Alpha from a texture without alpha is the luminance of the unconverted channels.
    PtexChannelSettings s;
    s.alphaType = AlphaType::FromTexture;
    PtexColorRule rule;
    chooseChannels(s, 3, -1, rule);
    chooseColorSpace(1, 1, 1.0f / 2.2f, rule);
    float values[3] = {1, 0.5f, 0};
    // Red gives 0.3 * 1 and green 0.59 * 0.5 = 0.295. Taken after the conversion, green would add
    // only about 0.128.
    EXPECT_NEAR(rule.color(values).a, 0.3f + 0.295f, 1e-6f);
}

// The frames a render makes once must find what walking the polygon finds, for every kind of
// triangle: a quad's halves (either vertex order), a triangle, an n-gon's corner sub-faces,
// a triangle mesh's own faces, and faces past the texture.
TEST(PtexFaceLookup, FramesMadeOnceFindWhatTheWalkFinds) {
    MNMesh poly;
    // Odd vertices are shifted by 0.1 in x, so the quads are neither square nor quite flat, and a
    // swapped axis or wrong corner shows up in the coordinates.
    for (int i = 0; i < 9; ++i)
        poly.NewVert(Point3(float(i % 3) + 0.1f * float(i * i % 4), float(i / 3), 0.2f * float(i)));
    poly.NewFace({0, 1, 4, 3});
    poly.NewFace({1, 2, 5});
    poly.NewFace({3, 4, 7, 8, 6});
    poly.NewFace({4, 5, 8, 7});
    Mesh mesh;
    poly.OutToTri(mesh);
    IdentityMapping mapping;
    // The fixed seed repeats the same points on every run, so a failure can be reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    auto compare = [&](OrigMeshInterface& view, bool quadMesh, int numFaces, const char* what) {
        for (int f = 0; f < view.numTriangles; ++f) {
            for (int k = 0; k < 20; ++k) {
                float a = unit(rng), b = unit(rng);
                // Folds the far half of the parallelogram back into the triangle: (0.8, 0.7)
                // becomes (0.2, 0.3).
                if (a + b > 1)
                    a = 1 - a, b = 1 - b;
                const Face& face = mesh.faces[std::size_t(f)];
                Point3 o = mesh.verts[face.v[0]];
                Point3 p = o + (mesh.verts[face.v[1]] - o) * a + (mesh.verts[face.v[2]] - o) * b;
                LumoContext ctx = hitAt(mesh, f, p);
                // Without a shadeable there is no point mapping, and the four footprint values
                // would stay zero on both sides.
                ctx.shadeable = &mapping;
                ctx.dPdx = Point3(0.01f, 0.002f, 0);
                ctx.dPdy = Point3(-0.003f, 0.02f, 0.001f);
                // The frames left by the previous round must go first, or the first lookup would
                // use them instead of walking the polygon. Polygons other than quads are walked in
                // both lookups, because buildFrames marks their triangles as depending on the
                // point.
                view.frames.clear();
                PtexFaceCoords walked, framed;
                bool foundWalking = findPtexFace(ctx, view, quadMesh, numFaces, true, walked);
                buildFrames(view, quadMesh, numFaces);
                bool foundFramed = findPtexFace(ctx, view, quadMesh, numFaces, true, framed);
                // A failed ASSERT leaves only this lambda, so the later compare calls still run.
                ASSERT_EQ(foundWalking, foundFramed) << what << " triangle " << f;
                if (!foundWalking)
                    continue;
                EXPECT_EQ(walked.faceId, framed.faceId) << what << " triangle " << f;
                const float w[] = {walked.u,   walked.v,   walked.uw1,
                                   walked.vw1, walked.uw2, walked.vw2};
                const float g[] = {framed.u,   framed.v,   framed.uw1,
                                   framed.vw1, framed.uw2, framed.vw2};
                // The walk solves in double at each hit while a frame stores its axes as floats,
                // so the two agree only up to rounding.
                for (int i = 0; i < 6; ++i)
                    EXPECT_NEAR(w[i], g[i], 1e-5f) << what << " triangle " << f << " value " << i;
            }
        }
    };
    // Reversing swaps the quad's starting corners 1 and 3, which turns the frame the other way.
    for (bool reverse : {false, true}) {
        OrigPolyMesh view(poly, mesh);
        view.setUp(reverse);
        // These polygons take ten ids, so 12 faces cover them all. With 3 faces only ids 0 to 2
        // exist, and both lookups must refuse the same hits.
        compare(view, true, 12, reverse ? "polygons, reversed" : "polygons");
        compare(view, true, 3, "polygons, texture of 3 faces");
        OrigTriMesh tris(mesh);
        tris.setUp(reverse);
        compare(tris, false, int(mesh.faces.size()), "triangles");
        compare(tris, false, 2, "triangles, texture of 2 faces");
    }
}

}  // namespace
}  // namespace LumoUtils
