// The fur's viewport preview: which faces get a hair, culled hairs, the rebuild rules, and
// what the viewport shows and hits of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fur_preview.h"
#include "lumofur_test_support.h"

namespace {

using LumoUtils::StaticMeshInfo;
using LumoUtils::StaticTransformedMesh;

// A strip of `faces` triangles along x, one unit wide each, in the xy plane.
class Strip : public GeomObject {
  public:
    explicit Strip(int faces) : faces_(faces) {}
    Class_ID ClassID() override { return Class_ID(0x15, 0); }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue) override { return validity; }
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        ++meshesTaken;
        auto* mesh = new Mesh;
        mesh->setNumVerts(faces_ + 2);
        // Vertices zigzag between y = 0 and y = 1, two for each step in x: vertex 5 lies at (2,
        // 1).
        for (int i = 0; i < faces_ + 2; ++i)
            mesh->setVert(i, {float(i / 2), float(i % 2), 0});
        mesh->setNumFaces(faces_);
        // Odd faces swap their first two corners so that all triangles wind the same way: face 0
        // is 0, 1, 2 and face 1 is 2, 1, 3.
        for (int f = 0; f < faces_; ++f)
            if (f % 2)
                mesh->faces[std::size_t(f)].setVerts(f + 1, f, f + 2);
            else
                mesh->faces[std::size_t(f)].setVerts(f, f + 1, f + 2);
        // Hands the new mesh over to the caller, who deletes it.
        needDelete = TRUE;
        return mesh;
    }

    // Shows the tests whether a snapshot was retaken or reused.
    int meshesTaken = 0;
    // Narrowed by a test to make a kept mesh run out.
    Interval validity = FOREVER;

  private:
    int faces_;
};

// Records the faces it is asked for; culls those listed.
class RecordingGenerator : public LumoUtils::FurParamsGenerator<LumoUtils::HairGenerator> {
  public:
    int getNumKnots() const override { return 3; }
    void getSideTables(const float** a, const float** b) const override { *a = *b = nullptr; }
    int generateStrand(int face, int hair, const Point3* corners, const Point3*, Point3* knots,
                       Point3*, Point3*) const override {
        asked.push_back(face);
        EXPECT_EQ(hair, 0);
        // The knots rise from the first corner in unit steps along z, so a test can work out the
        // whole line from its first point.
        for (int k = 0; k < 3; ++k)
            knots[k] = corners[0] + Point3(0, 0, float(k));
        // Zero tells the builder that the hair was culled, although its knots have been written.
        return std::find(culled.begin(), culled.end(), face) == culled.end();
    }
    Point3 getRootBarycentric(int, int) const override { return {1, 0, 0}; }
    // Mutable because generateStrand is const.
    mutable std::vector<int> asked;
    std::vector<int> culled;
};

class FurPreviewTest : public FurTest {
  protected:
    // A world-space snapshot of a strip node.
    void snapshotOf(int faces) {
        strip = new Strip(faces);
        stripNode = ip->CreateObjectNode(strip);
        info.update(stripNode, strip, 0, nullptr, 0);
        // Default transforms leave the strip where its vertices put it, whatever the node's own
        // transform is.
        mesh.init(Matrix3(), &info, Matrix3(), nullptr, Matrix3(), 0);
    }
    Strip* strip = nullptr;
    INode* stripNode = nullptr;
    StaticMeshInfo info;
    StaticTransformedMesh mesh;
};

TEST_F(FurPreviewTest, HairsSpreadEvenlyOverTheFacesAndCulledOnesLeaveNoPolyline) {
    struct Case {
        int faces, maxHairs;
        std::vector<int> culled;
        std::vector<int> asked;
        int polylines;
    };
    // With 4 hairs on 10 faces, floor(4 i / 10) steps up after faces 2, 4, 7 and 9. A limit above
    // the face count is cut to it, so 3 faces get 3 hairs. Culling face 4 leaves 3 polylines, as
    // no other face is asked in its place.
    const Case cases[] = {
        {10, 4, {}, {2, 4, 7, 9}, 4},
        {3, 10, {}, {0, 1, 2}, 3},
        {10, 4, {4}, {2, 4, 7, 9}, 3},
        {10, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        ip->ResetScene();
        snapshotOf(c.faces);
        RecordingGenerator gen;
        gen.culled = c.culled;
        std::vector<std::vector<Point3>> lines;
        LumoUtils::buildPreviewPolylines(mesh, gen, c.maxHairs, lines);
        EXPECT_EQ(gen.asked, c.asked) << c.faces << " faces, " << c.maxHairs;
        ASSERT_EQ(int(lines.size()), c.polylines);
        for (const auto& line : lines)
            EXPECT_EQ(line.size(), 3u);
    }
    // Polylines of an earlier build are written over: as many as kept, each of the knot count.
    RecordingGenerator again;
    // The mesh is still the 10-face strip of the last case. Six lines of nine points must shrink
    // both ways, to four lines of three points.
    std::vector<std::vector<Point3>> earlier(6, std::vector<Point3>(9));
    LumoUtils::buildPreviewPolylines(mesh, again, 4, earlier);
    ASSERT_EQ(earlier.size(), 4u);
    for (const auto& line : earlier)
        EXPECT_EQ(line, (std::vector<Point3>{line[0], line[0] + Point3(0, 0, 1),
                                             line[0] + Point3(0, 0, 2)}));

    StaticTransformedMesh empty;
    RecordingGenerator gen;
    // Starts with a stale polyline, to show that a mesh without data clears the output instead of
    // leaving it alone.
    std::vector<std::vector<Point3>> lines{{Point3()}};
    LumoUtils::buildPreviewPolylines(empty, gen, 4, lines);
    EXPECT_TRUE(lines.empty());
}

TEST_F(FurPreviewTest, RebuiltAtNewTimesOnlyWithAutomaticUpdateAndOnlyWhileOn) {
    snapshotOf(10);
    LumoFur* fur = newFur();
    ip->CreateObjectNode(fur);
    IParamBlock2* params = fur->GetParamBlock(lumofur_params);
    IParamBlock2* display = fur->GetParamBlock(lumofur_display);
    params->SetValue(fur_sourceNode, 0, stripNode);
    params->SetValue(fur_lengthVar, 0, 0.0f);
    params->SetValue(fur_directionVar, 0, 0.0f);
    display->SetValue(fur_viewport_maxHairs, 0, 4);
    // The second argument is true for a manual update and false for an automatic one, which is
    // free to do nothing.
    fur->buildPreview(0, false);
    ASSERT_TRUE(fur->previewUpToDate(0));
    EXPECT_EQ(fur->preview().polylines.size(), 4u);
    EXPECT_EQ(fur->preview().polylines[0].size(), std::size_t(params->GetInt(fur_numKnots)));
    EXPECT_FALSE(fur->preview().box.IsEmpty());

    display->SetValue(fur_viewport_autoUpdate, 0, 0);
    // Brings the preview up to date after the display change, so that the next call differs only
    // in its time.
    fur->buildPreview(0, true);
    fur->buildPreview(160, false);
    EXPECT_TRUE(fur->previewUpToDate(0)) << "a new time keeps it without automatic update";
    display->SetValue(fur_viewport_maxHairs, 0, 2);
    fur->buildPreview(0, false);
    EXPECT_FALSE(fur->previewUpToDate(0)) << "a change marks it out of date ...";
    EXPECT_EQ(fur->preview().polylines.size(), 4u) << "... but only a manual update rebuilds it";
    fur->buildPreview(0, true);
    EXPECT_EQ(fur->preview().polylines.size(), 2u);

    // Automatic update is still off here, yet switching the preview off empties it without a
    // manual update.
    display->SetValue(fur_viewport_preview, 0, 0);
    fur->buildPreview(0, false);
    EXPECT_TRUE(fur->preview().polylines.empty());
}

// Rebuilds grow on the snapshot of the source taken before while it holds: the source neither
// moved nor changed, and the time lies where its object and transform stay as they were.
TEST_F(FurPreviewTest, RebuildsKeepTheSourceSnapshotUntilTheSourceMovesChangesOrItsTimeEnds) {
    snapshotOf(10);
    LumoFur* fur = newFur();
    ip->CreateObjectNode(fur);
    IParamBlock2* params = fur->GetParamBlock(lumofur_params);
    params->SetValue(fur_sourceNode, 0, stripNode);
    fur->GetParamBlock(lumofur_display)->SetValue(fur_viewport_maxHairs, 0, 4);
    // The fixture has already taken a mesh for its own snapshot, so the counts below are relative.
    const int before = strip->meshesTaken;
    fur->buildPreview(0, true);
    EXPECT_EQ(strip->meshesTaken, before + 1);
    const Point3 root = fur->preview().polylines.at(0).at(0);
    fur->buildPreview(0, true);
    fur->buildPreview(160, false);
    EXPECT_EQ(strip->meshesTaken, before + 1) << "nothing changed: the snapshot holds";

    Matrix3 raised;
    raised.SetTrans(Point3(0, 0, 5));
    // Only the node's transform changes. The snapshot reads it at every rebuild, so the roots rise
    // by 5 without a new mesh.
    stripNode->SetNodeTM(0, raised);
    EXPECT_FALSE(fur->previewUpToDate(160)) << "the source's move reaches the fur";
    fur->buildPreview(160, false);
    EXPECT_EQ(strip->meshesTaken, before + 1) << "a move keeps the mesh ...";
    EXPECT_FLOAT_EQ(fur->preview().polylines.at(0).at(0).z, root.z + 5) << "... and moves it";

    params->SetValue(fur_length, 0, 3.0f);
    fur->buildPreview(160, false);
    EXPECT_EQ(strip->meshesTaken, before + 2) << "a change of the fur's parameters retakes it";
    EXPECT_FLOAT_EQ(fur->preview().polylines.at(0).at(0).z, root.z + 5);

    // Valid at 160 alone. The length change costs one mesh at 160 and the step to 320 another,
    // which brings the count from 2 to 4. The interval kept after that still excludes 320, so one
    // more build at the same time takes a fifth.
    strip->validity = Interval(160, 160);
    params->SetValue(fur_length, 0, 4.0f);
    fur->buildPreview(160, false);
    fur->buildPreview(320, false);
    EXPECT_EQ(strip->meshesTaken, before + 4) << "a time outside the object's validity";
    fur->buildPreview(320, true);
    EXPECT_EQ(strip->meshesTaken, before + 5);

    // The node given another object (which tells nobody here) is read anew.
    auto* longer = new Strip(20);
    // The new strip has its own counter starting at zero, so a count of one means the rebuild read
    // the new object and not the old one.
    stripNode->SetObjectRef(longer);
    fur->buildPreview(320, true);
    EXPECT_EQ(longer->meshesTaken, 1);
    EXPECT_EQ(fur->preview().polylines.size(), 4u);
}

TEST_F(FurPreviewTest, ViewportShowsTheIconTheLabelAndTheHairsAndHitsTheHairs) {
    snapshotOf(10);
    LumoFur* fur = newFur();
    INode* node = ip->CreateObjectNode(fur);
    IParamBlock2* params = fur->GetParamBlock(lumofur_params);
    params->SetValue(fur_sourceNode, 0, stripNode);
    params->SetValue(fur_length, 0, 30.0f);
    // Without gravity and direction variation the hairs keep to their starting direction, which
    // makes the view from above predictable.
    params->SetValue(fur_gravity, 0, 0.0f);
    params->SetValue(fur_directionVar, 0, 0.0f);
    fur->GetParamBlock(lumofur_display)->SetValue(fur_viewport_maxHairs, 0, 4);
    ViewExp view(1.0f, 360, Point3(-180, -180, 0));
    fur->Display(0, node, &view, 0);
    ASSERT_EQ(fur->preview().polylines.size(), 4u);
    int segments = 0, texts = 0;
    // Each comparison adds 0 or 1, so the sums count the primitives of that kind.
    for (const auto& p : view.getGW()->primitives()) {
        segments += p.kind == GraphicsWindow::Kind::Segment;
        texts += p.kind == GraphicsWindow::Kind::Text && p.text == "LumoFur";
    }
    const int knots = params->GetInt(fur_numKnots);
    // A polyline of n knots draws n - 1 segments, which makes 4 * (knots - 1) for the hairs. The
    // other 11 do not depend on the knot count.
    EXPECT_EQ(segments, 11 + 4 * (knots - 1));
    EXPECT_EQ(texts, 2);
    // The hairs stand up from the strip; seen from above, a click at a root hits them.
    const Point3 root = fur->preview().polylines[0][0];
    // Adding 180 undoes the view's offset of -180 at scale 1, which turns the root's world
    // position into a pixel.
    IPoint2 atRoot{int(root.x) + 180, int(root.y) + 180};
    EXPECT_TRUE(fur->HitTest(0, node, HITTYPE_POINT, 0, 0, &atRoot, &view));
    Box3 box;
    fur->GetWorldBoundBox(0, node, &view, box);
    // The fur's world box has to reach the far corner of the preview, or hairs could be left out
    // of what the viewport redraws.
    EXPECT_TRUE(box.Contains(fur->preview().box.pmax));
}

}  // namespace
