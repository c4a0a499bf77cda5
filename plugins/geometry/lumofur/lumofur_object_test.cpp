/*
 * Checks how a fur object answers the host: which block it hands out for an index or an ID, the
 * icon box it reports, when its preview goes out of date, and what a snapshot of its parameters
 * holds at a given time. Each test makes its own fur with newFur(), works on it through object
 * calls or its parameter blocks, and gives it up with DeleteMe() as the last step.
 */
#include <host/texmap.h>

#include "lumofur_test_support.h"

namespace {

using FurObject = FurTest;

// Serves as a distinct pointer: the snapshot test compares map addresses, not colours.
class OneColourMap : public Texmap {
  public:
    AColor EvalColor(ShadeContext&) override { return {1, 1, 1, 1}; }
};

TEST_F(FurObject, BlocksAreFoundByIndexAndByID) {
    LumoFur* fur = newFur();
    EXPECT_EQ(fur->NumSubs(), 3);
    EXPECT_EQ(fur->NumRefs(), 3);
    for (int i = 0; i < 3; ++i) {
        // Stops the test on a missing block, since the next lines dereference it. For these three
        // blocks the index, block ID, sub-anim number and reference number are the same.
        ASSERT_NE(fur->GetParamBlock(i), nullptr);
        EXPECT_EQ(fur->GetParamBlock(i)->ID(), i);
        EXPECT_EQ(fur->SubAnim(i), fur->GetParamBlock(i));
        EXPECT_EQ(fur->GetReference(i), fur->GetParamBlock(i));
    }
    EXPECT_EQ(fur->GetParamBlockByID(1), fur->GetParamBlock(1));
    EXPECT_EQ(fur->GetParamBlockByID(5), nullptr);
    EXPECT_EQ(fur->GetParamBlock(3), nullptr);
    EXPECT_EQ(fur->SubAnim(-1), nullptr);
    EXPECT_EQ(fur->SubAnimName(0), "Parameters");
    EXPECT_EQ(fur->SubAnimName(1), "Maps");
    EXPECT_EQ(fur->SubAnimName(2), "Viewport display");
    EXPECT_EQ(fur->SubAnimName(3), "");
    // A reference index past the blocks is ignored.
    fur->SetReference(7, fur->GetParamBlock(0));
    EXPECT_EQ(fur->GetReference(7), nullptr);
    fur->DeleteMe();
}

TEST_F(FurObject, IsAnIconThatConvertsToNothing) {
    LumoFur* fur = newFur();
    Box3 box;
    fur->GetLocalBoundBox(0, nullptr, nullptr, box);
    EXPECT_EQ(box.pmin, Point3(-40, -40, 0));
    EXPECT_EQ(box.pmax, Point3(40, 40, 40));
    fur->GetDeformBBox(0, box);
    EXPECT_EQ(box.pmax, Point3(40, 40, 40));
    Matrix3 tm = Matrix3::Translation({1, 2, 3});
    tm.SetRow(0, {0, 1, 0});  // x turns into y, y into -x
    tm.SetRow(1, {-1, 0, 0});
    fur->GetDeformBBox(0, box, &tm);
    // A point goes to (1 - y, 2 + x, 3 + z), so x runs from 1 - 40 = -39 to 1 + 40 = 41. Moving
    // just the two stored corners would swap the ends of x, so the extremes have to be taken
    // afresh after the rotation.
    EXPECT_EQ(box.pmin, Point3(-39, -38, 3));
    EXPECT_EQ(box.pmax, Point3(41, 42, 43));

    EXPECT_EQ(fur->Eval(0).obj, fur);
    EXPECT_EQ(fur->CanConvertToType(Class_ID(0x0009, 0)), 0);
    EXPECT_EQ(fur->ConvertToType(0, Class_ID(0x0009, 0)), nullptr);
    EXPECT_EQ(fur->ObjectValidity(100), FOREVER);
    EXPECT_EQ(fur->GetCreateMouseCallBack(), nullptr);
    EXPECT_EQ(fur->DoOwnSelectHilite(), 1);
    EXPECT_EQ(fur->GetInterface(0x12345), nullptr);
    MSTR name;
    fur->InitNodeName(name);
    EXPECT_EQ(name, "LumoFur");
    fur->DeleteMe();
}

TEST_F(FurObject, AnyBlockChangePutsThePreviewOutOfDate) {
    LumoFur* fur = newFur();
    // The preview is built on a source node; without one it stays out of date.
    fur->GetParamBlock(0)->SetValue(fur_sourceNode, 0, ip->CreateObjectNode(new TestSphere));
    const struct {
        int block;
        ParamID id;
    } changes[] = {{0, fur_numKnots}, {1, fur_map_base_chan}, {2, fur_viewport_maxHairs}};
    for (const auto& c : changes) {
        fur->buildPreview(160, false);
        ASSERT_TRUE(fur->previewUpToDate(160));
        // 5 lies inside all three ranges and differs from the defaults 8, 1 and 1000, so each call
        // is a real change. The rebuild at the top of the loop lets each block be judged by
        // itself.
        fur->GetParamBlock(c.block)->SetValue(c.id, 0, 5);
        EXPECT_FALSE(fur->previewUpToDate(160)) << "block " << c.block;
    }
    fur->DeleteMe();
}

TEST_F(FurObject, ParameterSnapshotReadsEveryValueAtItsTime) {
    LumoFur* fur = newFur();
    IParamBlock2* pb = fur->GetParamBlock(0);
    IParamBlock2* maps = fur->GetParamBlock(1);
    pb->SetValue(fur_numKnots, 0, 12);
    pb->SetValue(fur_gravity, 0, -7.5f);
    pb->SetValue(fur_materialID, 0, 4);
    pb->SetValue(fur_placement, 0, fur_placement_materialID);
    pb->SetValue(fur_lod_on, 0, 1);
    pb->SetValue(fur_lod_rate, 0, 250.0f);
    ip->SetAnimateButtonState(TRUE);
    pb->SetValue(fur_length, 1600, 30.0f);  // 15 at 0, 30 at 1600
    ip->SetAnimateButtonState(FALSE);
    // The block owns its maps and deletes them with itself.
    auto* length = new OneColourMap;
    auto* density = new OneColourMap;
    auto* bend = new OneColourMap;
    maps->SetValue(fur_map_length, 0, length);
    maps->SetValue(fur_map_density, 0, density);
    maps->SetValue(fur_map_density_on, 0, 0);
    maps->SetValue(fur_map_bend, 0, bend);
    maps->SetValue(fur_map_base_chan, 0, 3);

    FurParams p;
    fur->getFurParams(800, p);
    EXPECT_EQ(p.sides, 3);
    EXPECT_EQ(p.knots, 12);
    EXPECT_EQ(p.lodOn, 1);
    EXPECT_EQ(p.lodRate, 250.0f);
    EXPECT_EQ(p.gravity, Point3(0, 0, -7.5f));
    // 800 is halfway between the keys, so the length is 15 + (30 - 15) / 2 = 22.5.
    EXPECT_FLOAT_EQ(p.length, 22.5f);
    EXPECT_EQ(p.placement, fur_placement_materialID);
    EXPECT_EQ(p.materialIndex, 3) << "the user's material ID counts from 1";
    EXPECT_EQ(p.distribution, fur_distribution_perArea);
    EXPECT_FLOAT_EQ(p.perArea, 0.2f);
    EXPECT_EQ(p.flatNormals, 1);
    EXPECT_EQ(p.baseMapChannel, 3);
    // The switches for length and bend are left at their default of on, so assigning the map is
    // enough.
    EXPECT_EQ(p.lengthMap, length);
    EXPECT_EQ(p.densityMap, nullptr) << "its switch is off";
    EXPECT_EQ(p.bendMap, bend);
    EXPECT_EQ(p.gravityMap, nullptr);
    EXPECT_EQ(p.refFaceCount, 0);
    EXPECT_EQ(p.refFaceAreas, nullptr);
    fur->DeleteMe();
}

}  // namespace
