// Which faces a fur primitive grows, how many hairs each gets, and moving fur hit where it is
// at the ray's time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fur_geometry_test_support.h"

namespace {

using namespace LumoUtils;
using furtest::rayAlongY;
using furtest::SquareSnapshot;
using furtest::straightFur;

// Each test gets a fresh square and its own core. A primitive keeps raw pointers to the snapshot
// and core it is given, so both must outlive any use of it.
class FurPrimitives : public FurTest {
  protected:
    void SetUp() override {
        FurTest::SetUp();
        square.emplace(ip);
    }
    // The frame ends while the square still exists, and the base goes last because the square was
    // built from its `ip`. This endFrame also runs when the test has already ended its frame or
    // never begun one.
    void TearDown() override {
        core.endFrame();
        square.reset();
        FurTest::TearDown();
    }
    // The mesh face indices the primitive registers when it expands.
    std::vector<int> expandedFaces(const FurParams& params) {
        // Parameters and core are filled in before setup, which reads them to compute the box.
        // Face records exist only once the node has been expanded, so setup alone would leave
        // nothing to list.
        core.beginFrame();
        StaticFurPrimitive primitive;
        primitive.params = params;
        primitive.core = &core;
        primitive.setup(&square->mesh, nullptr, nullptr, nullptr, nullptr);
        DynamicPrimitiveServer& server = core.primitiveServer();
        server.ensureExpanded(*server.newTopLevelNode(&primitive, false), 0);
        std::vector<int> faces;
        // Face ids count from firstFaceId by mesh face, not by record. With only the second face
        // selected there is one record, at index 0, and its id minus firstFaceId gives 1. With no
        // faces registered the loop is skipped and firstFaceId is not used.
        for (int i = 0; i < primitive.registeredFaces(); ++i)
            faces.push_back(primitive.faces()[i].id - primitive.firstFaceId());
        core.endFrame();
        return faces;
    }

    std::optional<SquareSnapshot> square;
    LumoCore core;
};

TEST_F(FurPrimitives, GrowFurOnTheFacesThePlacementSelects) {
    struct Case {
        // Placement 0 takes all faces, 1 the selected ones and 2 those with a material id. The
        // index is zero-based, so index 0 matches the user's ID 1.
        int placement, materialIndex;
        bool selected;
        std::vector<float> referenceAreas;
        std::vector<int> faces;
    };
    const Case cases[] = {
        {0, 0, true, {}, {0, 1}},
        {1, 0, true, {}, {1}},
        {1, 0, false, {}, {}},  // nothing selected: no fur
        {2, 0, true, {}, {0}},  // the user's material ID 1
        {2, 1, true, {}, {1}},
        {2, 5, true, {}, {}},
        {0, 0, true, {0.0f, 0.5f}, {1}},           // bare at the reference frame
        {0, 0, true, {0.0f, 0.5f, 1.0f}, {0, 1}},  // another mesh then: areas not used
    };
    for (const Case& c : cases) {
        square->source->selectSecond = c.selected;
        // The snapshot must be updated again after the source changes, or setup would still see
        // the previous case's selection.
        square->info.update(square->node, square->source, 0, nullptr, 0);
        FurParams params = straightFur(3);
        params.placement = c.placement;
        params.materialIndex = c.materialIndex;
        params.refFaceCount = int(c.referenceAreas.size());
        // The parameters only borrow this array. It belongs to `cases`, so it outlives the
        // primitive built from it.
        params.refFaceAreas = c.referenceAreas.empty() ? nullptr : c.referenceAreas.data();
        EXPECT_EQ(expandedFaces(params), c.faces)
            << "placement " << c.placement << " material " << c.materialIndex << " areas "
            << c.referenceAreas.size();
    }
}

TEST_F(FurPrimitives, BoxesCoverEveryFaceWhateverThePlacement) {
    // Setup alone computes the box, so nothing is expanded here.
    auto boxOf = [&](int placement, int materialIndex) {
        core.beginFrame();
        StaticFurPrimitive primitive;
        primitive.params = straightFur(3);
        primitive.params.placement = placement;
        primitive.params.materialIndex = materialIndex;
        primitive.core = &core;
        primitive.setup(&square->mesh, nullptr, nullptr, nullptr, nullptr);
        StaticBox box;
        primitive.getBBox(box);
        core.endFrame();
        return box;
    };
    // By a material id no face has: no face grows fur, and the box is still all of them.
    StaticBox all = boxOf(0, 0), none = boxOf(2, 5);
    // Without this check, two empty boxes could compare equal and the test would prove nothing.
    ASSERT_FALSE(all.isEmpty());
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(none.min[a], all.min[a]) << a;
        EXPECT_EQ(none.max[a], all.max[a]) << a;
    }
}

TEST_F(FurPrimitives, AFaceThatCannotFitTheMemoryBudgetRefusesTheFurInTheLog) {
    std::vector<std::string> log;
    core.progressLog().setSink([&](const LogLine& l) { log.push_back(l.text); });
    core.beginFrame();
    // Both furs are set up in the same frame with one log, so the single line expected below also
    // shows that the small fur logs nothing. Two faces of a million hairs stay under kMaxFurHairs,
    // which leaves the memory budget as the reason for refusal.
    for (int perFace : {100, 1000000}) {
        // A hundred hairs of four knots fit 1 MB; a million do not.
        core.primitiveServer().setMemoryBudget(1 << 20);
        StaticFurPrimitive primitive;
        primitive.params = straightFur(perFace);
        primitive.core = &core;
        primitive.setup(&square->mesh, nullptr, nullptr, nullptr, nullptr);
        StaticBox box;
        primitive.getBBox(box);
        // A refused fur keeps the empty box it started with.
        EXPECT_EQ(box.isEmpty(), perFace > 100) << perFace;
    }
    core.endFrame();
    ASSERT_EQ(log.size(), 1u);
    // The message counts the hairs of one face; the whole square would have grown 2000000.
    EXPECT_NE(log[0].find("grows 1000000 hairs"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("geometry memory budget of 1 MB"), std::string::npos) << log[0];
}

TEST(FurFaceRules, CountHairsPerFaceOrByArea) {
    Mesh mesh;
    // Only the face count matters here, since the corners are passed in separately. Reference
    // areas are used when their count equals it.
    mesh.setNumFaces(2);
    const Point3 big[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};  // area 50
    const Point3 flat[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};   // area 0
    FurParams p;
    p.perFace = 7;
    p.perArea = 0.25f;
    struct Case {
        int distribution;
        std::vector<float> areas;
        const Point3* corners;
        int expected;
    };
    // In the fourth case 2 * 0.25 = 0.5 truncates to 0, plus one gives 1. The last case has three
    // areas for two faces, so it falls back to the corners and gives 13 again.
    const Case cases[] = {
        {0, {}, big, 7},
        {1, {}, big, 13},           // 12.5 truncated, plus one
        {1, {}, flat, 1},           // a flat face still gets its one hair
        {1, {2.0f, 2.0f}, big, 1},  // the reference area wins when it fits this mesh
        {1, {2.0f, 2.0f, 2.0f}, big, 13},
    };
    for (const Case& c : cases) {
        p.distribution = c.distribution;
        p.refFaceCount = int(c.areas.size());
        p.refFaceAreas = c.areas.empty() ? nullptr : c.areas.data();
        EXPECT_EQ((FurFaceRules{p, mesh}.strandCount(0, c.corners)), c.expected);
    }
    p.perArea = 1e6f;  // a hostile density cannot ask for more hairs than ids exist
    p.refFaceAreas = nullptr;
    // Distribution is still 1 from the last case, so the corners ask for 50 * 1000000 = 50 million
    // hairs. A count that had wrapped to a negative value would fail here.
    EXPECT_GT((FurFaceRules{p, mesh}.strandCount(0, big)), 0);
}

TEST_F(FurPrimitives, SplitTheirBoxAtThePosition) {
    StaticFurPrimitive primitive;
    primitive.params = straightFur(3);
    // No core is set, and setup still produces a box.
    primitive.setup(&square->mesh, nullptr, nullptr, nullptr, nullptr);
    StaticBox box, left, right;
    primitive.getBBox(box);
    ASSERT_FALSE(box.isEmpty());
    // Axis 1 is y. The two halves meet at 0.25 and keep the original bounds on the other axes.
    primitive.splitBBox(1, 0.25f, left, right);
    EXPECT_EQ(left.max[1], 0.25f);
    EXPECT_EQ(right.min[1], 0.25f);
    EXPECT_EQ(left.min[1], box.min[1]);
    EXPECT_EQ(right.max[1], box.max[1]);
    EXPECT_EQ(left.max[0], box.max[0]);
    EXPECT_EQ(right.min[2], box.min[2]);
}

TEST_F(FurPrimitives, AnswerBunchesWithAnErrorSoTheRendererTracesRayByRay) {
    StaticFurPrimitive primitive;
    RayBunch bunch;
    BunchHits hits;
    HitRecord out;
    int slot = 0;
    // The primitive has not been set up, so the refusal cannot depend on its state.
    EXPECT_THROW(primitive.setIntersectionDataBunch(bunch, hits, &out, &slot, 1), std::logic_error);
}

// The square moves one unit along x between the two snapshots.
class MovingFur : public FurPrimitives {
  protected:
    void SetUp() override {
        FurPrimitives::SetUp();
        // The base has already taken the start snapshot. Moving the source now affects only `end`,
        // which is updated from the same node before endMesh is built over it.
        square->source->moveX = 1.0f;
        end.init();
        end.update(square->node, square->source, 160, nullptr, 0);
        endMesh.init(Matrix3(), &end, Matrix3(), nullptr, Matrix3(), 1.0f);
    }
    void TearDown() override {
        // The core holds a raw pointer to the primitive, and the primitive holds pointers to both
        // meshes. The frame therefore ends first, then the primitive goes, then the square.
        core.endFrame();
        primitive.reset();
        FurPrimitives::TearDown();
    }
    void build() {
        // Motion blur is switched on before the frame begins, and the primitive is added before
        // the scene is compiled. One interval covers the whole shutter from 0 to 1.
        core.frameData().motionBlur = true;
        core.beginFrame();
        primitive = std::make_unique<MovingFurPrimitive>();
        primitive->params = straightFur(1);
        primitive->core = &core;
        primitive->setup(nullptr, &square->mesh, &endMesh, 0.0f, 1.0f, nullptr, nullptr,
                         &square->mesh);
        core.addMovingDynamicPrimitive(primitive.get(), nullptr, core.newPrimitiveID());
        core.compileScene();
    }
    std::int64_t hitAt(double x, float time) {
        RayRecord ray = rayAlongY(x, 0.5);
        ray.time = time;
        // A miss gives -1, so the inequality checks in the test pass both on a miss and on another
        // hair.
        return core.traceRay(ray, 0) ? ray.hitId : -1;
    }

    StaticMeshInfo end;
    StaticTransformedMesh endMesh;
    std::unique_ptr<MovingFurPrimitive> primitive;
};

TEST_F(MovingFur, IsHitWhereItIsAtTheRaysTime) {
    build();
    // The rays run from x = 0.05 to 1.95, leaving room for the one-unit move. Faces expand only
    // when a ray reaches them, so the hit results are ignored here.
    for (int i = 0; i < 20; ++i)  // grows the fur, at both ends of the shutter
        for (float time : {0.0f, 1.0f})
            hitAt(0.05 + 0.1 * i, time);
    // The loop below indexes both records, and the array is null until the fur has expanded.
    ASSERT_EQ(primitive->registeredFaces(), 2);
    for (int f = 0; f < 2; ++f) {
        // With one hair per face, the head of the list is the face's only strand.
        const MovingHairStrand* strand = primitive->faces()[f].strandHead;
        ASSERT_NE(strand, nullptr);
        const float x0 = strand->knotAt(0, 0.0f).x;  // where the hair is at shutter open
        EXPECT_NEAR(strand->knotAt(0, 1.0f).x, x0 + 1.0f, 1e-5f);
        EXPECT_EQ(hitAt(x0, 0.0f), strand->id) << "face " << f;
        // Halfway through the interval the blend puts the hair half a unit along.
        EXPECT_EQ(hitAt(x0 + 0.5, 0.5f), strand->id);
        EXPECT_EQ(hitAt(x0 + 1.0, 1.0f), strand->id);
        EXPECT_NE(hitAt(x0, 1.0f), strand->id);  // the hair has moved on
        EXPECT_NE(hitAt(x0 + 1.0, 0.0f), strand->id);
    }
}

}  // namespace
