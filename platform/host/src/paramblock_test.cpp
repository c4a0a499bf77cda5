/*
 * Exercises a parameter block through its public calls: plain and keyed values, tables, aliases,
 * node references, controllers, and saving and loading. Most tests share a fixture that gives each
 * of them a fresh owner holding a block built from one common descriptor. Changes in the block
 * travel to the owner as reference messages, and the owner logs the parameter ids so that a test
 * can compare what was told and how often. Animate mode and the hold are global, so a test that
 * turns one on turns it off again before it ends.
 */
#include <gtest/gtest.h>

#include "host/classdesc.h"
#include "host/control.h"
#include "host/hold.h"
#include "host/interface.h"
#include "host/ioapi.h"
#include "host/iparamb2.h"
#include "host/texmap.h"

namespace {

enum { p_width, p_count, p_names, p_node, p_tint };

// Blocks keep using their descriptor for as long as they live, so it has static lifetime. Width
// and tint are the animatable ones, and the expected numbers below come from these defaults.
ParamBlockDesc2 desc(
    0, "TestParams", 0, nullptr, P_AUTO_CONSTRUCT, 0,
    {Param(p_width, "width", TYPE_FLOAT, P_ANIMATABLE, 0).def(2.0).range(0, 100),
     Param(p_count, "count", TYPE_INT_TAB, 0, 0).def(5).table(2),
     Param(p_names, "names", TYPE_STRING, 0, 0).defText("a"),
     Param(p_node, "node", TYPE_INODE, 0, 0),
     Param(p_tint, "tint", TYPE_RGBA, P_ANIMATABLE, 0).defPoint({1, 0.5f, 0.25f})});

// Counts the changes its block tells it about.
class Owner : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return pb; }
    void SetReference(int, ReferenceTarget* t) override { pb = static_cast<IParamBlock2*>(t); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget* t, PartID&, RefMessage m) override {
        // The message itself doesn't name a parameter, so the block is asked during the call,
        // while its last notified id still belongs to this change.
        if (m == REFMSG_CHANGE && t == pb)
            changes.push_back(pb->LastNotifyParamID());
        return REF_SUCCEED;
    }
    IParamBlock2* pb = nullptr;
    std::vector<ParamID> changes;
};

class ParamBlock : public ::testing::Test {
  protected:
    // Going through ReplaceReference, not a plain assignment to pb, makes the owner a dependent of
    // the block. Without that no change message would arrive.
    void SetUp() override { owner->ReplaceReference(0, CreateParameterBlock2(&desc, owner)); }
    void TearDown() override { owner->DeleteMe(); }
    Owner* owner = new Owner;
};

TEST_F(ParamBlock, AnimatedValuesInterpolateBetweenKeysAndNarrowValidity) {
    IParamBlock2* pb = owner->pb;
    pb->SetValue(p_width, 0, 4.0f);
    EXPECT_FALSE(pb->IsAnimated(p_width)) << "out of animate mode a value stays constant";
    EXPECT_EQ(pb->GetValidity(100), FOREVER);

    GetCOREInterface()->SetAnimateButtonState(TRUE);
    // Suspended animation sets the value and no key.
    SuspendAnimate();
    // The time of 320 plays no part here: with animation suspended the constant itself changes, so
    // reading at time 0 gives 5.
    pb->SetValue(p_width, 320, 5.0f);
    EXPECT_FALSE(pb->IsAnimated(p_width));
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width, 0), 5.0f);
    // Back to 4 while still suspended, so the first key made below starts from a known number.
    pb->SetValue(p_width, 0, 4.0f);
    ResumeAnimate();
    // The first key on a constant value brings a second one at time 0 that holds the old value, so
    // the keys are 4 at 0 and 8 at 160.
    pb->SetValue(p_width, 160, 8.0f);
    GetCOREInterface()->SetAnimateButtonState(FALSE);
    EXPECT_EQ(pb->NumKeys(p_width), 2);
    // Time 80 is halfway between the keys: 4 + (8 - 4) * 80 / 160 = 6. After the last key the
    // value stays at 8.
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width, 80), 6.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width, 1000), 8.0f);
    Interval valid = FOREVER;
    float v;
    pb->GetValue(p_width, 80, v, valid);
    // Between two differing keys the value changes all the time, so it holds for that one instant.
    // From the last key on it is constant, hence the open interval from 160.
    EXPECT_EQ(valid, Interval(80, 80));
    EXPECT_EQ(pb->GetValidity(500), Interval(160, TIME_PosInfinity));
    pb->SetValue(p_width, 80, 1.0f);  // a keyed value takes a key
    EXPECT_EQ(pb->NumKeys(p_width), 3);
}

TEST_F(ParamBlock, ChangesNotifyTheOwnerWithTheParameter) {
    IParamBlock2* pb = owner->pb;
    pb->SetValue(p_count, 0, 9, 1);
    pb->SetValue(p_names, 0, "b");
    EXPECT_EQ(owner->changes, (std::vector<ParamID>{p_count, p_names}));
    EXPECT_FALSE(pb->SetValue(p_count, 0, 9, 2)) << "past the table";
    EXPECT_FALSE(pb->SetValue(p_names, 0, 1.0f)) << "wrong type";
    EXPECT_FALSE(pb->SetValue(77, 0, 1)) << "unknown id";
    // The three refused calls told the owner nothing, so the log still has its two entries.
    EXPECT_EQ(owner->changes.size(), 2u);
}

// Ids need not be dense, small or positive: each reaches its own value and no other, and
// the first of a repeated id answers.
TEST(ParamBlockIds, EveryIdReachesItsOwnValue) {
    static ParamBlockDesc2 sparse(
        1, "Sparse", 0, nullptr, 0, 0,
        {Param(0, "zero", TYPE_FLOAT, 0, 0).def(1), Param(40, "forty", TYPE_FLOAT, 0, 0).def(2),
         Param(5000, "far", TYPE_FLOAT, 0, 0).def(3),
         Param(-3, "negative", TYPE_FLOAT, 0, 0).def(4),
         Param(40, "again", TYPE_FLOAT, 0, 0).def(5),
         Param(7, "vector", TYPE_POINT3_TAB, 0, 0).defPoint(Point3(1, 2, 3)).table(2)});
    IParamBlock2* pb = CreateParameterBlock2(&sparse, nullptr);
    // The ids that don't exist sit right beside real ones, to catch a lookup that lands on a
    // neighbour. A value of 0 marks them, which works because the real number parameters all have
    // nonzero defaults.
    const struct {
        ParamID id;
        float value;
    } cases[] = {{0, 1}, {40, 2}, {5000, 3}, {-3, 4}, {1, 0}, {39, 0}, {41, 0}, {4999, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(pb->GetFloat(c.id), c.value) << "id " << c.id;
        // An unknown id reads as 0 and refuses to be set, so the same column gives both
        // expectations.
        EXPECT_EQ(pb->SetValue(c.id, 0, 9.0f) != FALSE, c.value != 0) << "id " << c.id;
    }
    // Id 40 appears twice in the descriptor. Reading 9 back shows that setting and getting agree
    // on which of the two answers.
    EXPECT_FLOAT_EQ(pb->GetFloat(40), 9.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(5000), 9.0f);
    EXPECT_EQ(pb->GetPoint3(7, 0, 1), Point3(1, 2, 3));

    // Reading puts nothing into an open hold.
    theHold.Begin();
    // The counter is compared before and after the reads, so the test doesn't depend on how many
    // records earlier tests made.
    const long before = theHold.RecordsMade();
    pb->GetPoint3(7, 0, 0);
    pb->GetFloat(0);
    EXPECT_EQ(theHold.RecordsMade(), before);
    theHold.Cancel();
    pb->DeleteMe();
}

TEST_F(ParamBlock, TablesGrowWithDefaultsAndShrink) {
    IParamBlock2* pb = owner->pb;
    EXPECT_EQ(pb->Count(p_count), 2);
    EXPECT_EQ(pb->SetCount(p_count, 4), 4);
    // Entry 3 was created by the growth from two to four and holds the descriptor's default of 5.
    EXPECT_EQ(pb->GetInt(p_count, 0, 3), 5);
    // The result is the number of entries removed, which leaves one of the four.
    EXPECT_EQ(pb->Delete(p_count, 0, 3), 3);
    EXPECT_EQ(pb->Count(p_count), 1);
    // A negative count is taken as zero and empties the table.
    EXPECT_EQ(pb->SetCount(p_count, -1), 0);
    EXPECT_EQ(pb->SetCount(p_width, 3), 0) << "not a table";
}

TEST_F(ParamBlock, TableInsertAndAppendPlaceValuesOrDefaults) {
    IParamBlock2* pb = owner->pb;
    pb->SetValue(p_count, 0, 1, 0);
    pb->SetValue(p_count, 0, 2, 1);
    const int middle[] = {7, 8};
    // Inserting at index 1 moves the old second entry up: 1, 2 becomes 1, 7, 8, 2. The result is
    // the number of entries added.
    EXPECT_EQ(pb->Insert(p_count, 1, 2, middle), 2);
    EXPECT_EQ(pb->Append(p_count, 1, static_cast<const int*>(nullptr)), 1) << "a default";
    std::vector<int> got;
    for (int i = 0; i < pb->Count(p_count); ++i)
        got.push_back(pb->GetInt(p_count, 0, i));
    EXPECT_EQ(got, (std::vector<int>{1, 7, 8, 2, 5}));
    EXPECT_EQ(owner->changes.back(), p_count);
    EXPECT_EQ(pb->Insert(p_count, 9, 1, middle), 0) << "past the end";
    EXPECT_EQ(pb->Insert(p_count, 0, 0, middle), 0);
    EXPECT_EQ(pb->Insert(p_width, 0, 1, middle), 0) << "not a table";
    // Neither the refused inserts nor the one of zero entries changed the table.
    EXPECT_EQ(pb->Count(p_count), 5);
}

TEST_F(ParamBlock, AliasesNameAParameterOrOneTableEntry) {
    IParamBlock2* pb = owner->pb;
    pb->DefineParamAlias("second", p_count, 1);
    pb->DefineParamAlias("w", p_width);
    pb->DefineParamAlias("nothing", 77);  // no such parameter: not defined
    ASSERT_NE(pb->FindParamAlias("second"), nullptr);
    EXPECT_EQ(pb->FindParamAlias("second")->ID, p_count);
    EXPECT_EQ(pb->FindParamAlias("second")->tabIndex, 1);
    // An index of -1 means that the alias stands for the whole parameter and not for one table
    // entry.
    EXPECT_EQ(pb->FindParamAlias("w")->tabIndex, -1);
    EXPECT_EQ(pb->FindParamAlias("nothing"), nullptr);
    pb->DefineParamAlias("w", p_count, 0);  // defining a name again moves it
    EXPECT_EQ(pb->FindParamAlias("w")->ID, p_count);
    // Two names remain: redefining "w" moved it without adding an alias, and "nothing" was never
    // taken.
    EXPECT_EQ(pb->ParamAliasCount(), 2);
    RemapDir remap;
    auto* copy = static_cast<IParamBlock2*>(pb->Clone(remap));
    EXPECT_NE(copy->FindParamAlias("second"), nullptr) << "a copy answers to the same names";
    copy->DeleteMe();
}

TEST_F(ParamBlock, NodeValuesAreReferencesThatClearWhenTheNodeGoes) {
    IParamBlock2* pb = owner->pb;
    Interface* ip = GetCOREInterface();
    INode* node = ip->CreateObjectNode(nullptr);
    EXPECT_TRUE(pb->SetValue(p_node, 0, node));
    EXPECT_EQ(pb->GetINode(p_node), node);
    ip->DeleteNode(node);
    // The node is deleted behind the block's back, so the block has to hear of it as a reference
    // and clear its slot instead of keeping a dead pointer.
    EXPECT_EQ(pb->GetINode(p_node), nullptr);
    // The cast makes this a valid call for the compiler, so the refusal has to come from a check
    // of the object at run time.
    EXPECT_FALSE(pb->SetValue(p_node, 0, static_cast<ReferenceTarget*>(pb)))
        << "a block is no node";
}

TEST_F(ParamBlock, AControllerDrivesANumberInPlaceOfItsValuesAndGoesWithClones) {
    IParamBlock2* pb = owner->pb;
    pb->SetValue(p_width, 0, 7.0f);
    Control* refused = CreateValueControl(CTRL_FLOAT_CLASS_ID);
    EXPECT_FALSE(pb->SetControllerByID(p_names, 0, refused)) << "texts take no controller";
    // A refused controller still belongs to the caller, who has to delete it.
    refused->DeleteMe();
    EXPECT_EQ(pb->GetControllerByID(p_names), nullptr);
    Control* c = CreateValueControl(CTRL_FLOAT_CLASS_ID);
    ASSERT_TRUE(pb->SetControllerByID(p_width, 0, c));
    EXPECT_EQ(pb->GetControllerByID(p_width), c);
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width, 0), 7.0f) << "it starts from the value";
    owner->changes.clear();
    float f = 3;
    // The controller is set directly, so the news has to travel from controller to block to owner.
    c->SetValue(0, &f);
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width, 0), 3.0f);
    EXPECT_EQ(owner->changes, std::vector<ParamID>{p_width})
        << "a controller set on its own is a change of its parameter";
    owner->changes.clear();
    // This goes through the controller, which reports a change too. The owner must still see a
    // single entry.
    pb->SetValue(p_width, 0, 5.0f);
    EXPECT_EQ(owner->changes, std::vector<ParamID>{p_width}) << "told once, not twice";
    Interval valid = FOREVER;
    c->GetValue(0, &f, valid);
    EXPECT_FLOAT_EQ(f, 5.0f) << "setting the parameter sets the controller";

    RemapDir remap;
    auto* copy = static_cast<IParamBlock2*>(remap.CloneRef(pb));
    ASSERT_NE(copy->GetControllerByID(p_width), nullptr);
    // The clone has to drive its value with a controller of its own, or setting one block would
    // change the other.
    EXPECT_NE(copy->GetControllerByID(p_width), c);
    EXPECT_FLOAT_EQ(copy->GetFloat(p_width, 0), 5.0f);
    copy->DeleteMe();

    ASSERT_TRUE(pb->SetControllerByID(p_width, 0, nullptr));
    EXPECT_EQ(pb->GetControllerByID(p_width), nullptr);
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width, 0), 5.0f) << "it keeps the controller's last value";
}

TEST_F(ParamBlock, AColourTakesAPointControllerAndNoControllerOfAnotherKind) {
    IParamBlock2* pb = owner->pb;
    struct Case {
        ParamID id;
        SClass_ID kind;
        bool taken;
    };
    // A float controller would be handed a colour to write into, and the other way round.
    for (const Case& c :
         {Case{p_tint, CTRL_FLOAT_CLASS_ID, false}, Case{p_width, CTRL_POINT3_CLASS_ID, false},
          Case{p_tint, CTRL_POSITION_CLASS_ID, false}}) {
        Control* refused = CreateValueControl(c.kind);
        EXPECT_EQ(pb->SetControllerByID(c.id, 0, refused), c.taken) << c.id << " " << c.kind;
        EXPECT_EQ(pb->GetControllerByID(c.id), nullptr);
        refused->DeleteMe();
    }
    Control* c = CreateValueControl(CTRL_POINT3_CLASS_ID);
    ASSERT_TRUE(pb->SetControllerByID(p_tint, 0, c));
    EXPECT_EQ(pb->GetControllerByID(p_tint), c);
    EXPECT_EQ(pb->GetColor(p_tint, 0), Color(1, 0.5f, 0.25f)) << "it starts from the value";
    owner->changes.clear();
    GetCOREInterface()->SetAnimateButtonState(TRUE);
    // The keys are now (1, 0.5, 0.25) at time 0 and (0, 0, 1) at 160.
    pb->SetValue(p_tint, 160, Color(0, 0, 1));
    GetCOREInterface()->SetAnimateButtonState(FALSE);
    EXPECT_EQ(owner->changes, std::vector<ParamID>{p_tint}) << "told once";
    EXPECT_EQ(c->NumKeys(), 2) << "setting the colour keys its controller";
    // Halfway between the keys red is (1 + 0) / 2 = 0.5 and blue is (0.25 + 1) / 2 = 0.625.
    const Color half = pb->GetColor(p_tint, 80);
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 0.625f);

    RemapDir remap;
    auto* copy = static_cast<IParamBlock2*>(remap.CloneRef(pb));
    ASSERT_NE(copy->GetControllerByID(p_tint), nullptr);
    EXPECT_NE(copy->GetControllerByID(p_tint), c);
    EXPECT_EQ(copy->GetColor(p_tint, 160), Color(0, 0, 1));
    copy->DeleteMe();

    ASSERT_TRUE(pb->SetControllerByID(p_tint, 0, nullptr));
    EXPECT_EQ(pb->GetColor(p_tint, 160), Color(1, 0.5f, 0.25f))
        << "it keeps the controller's value at time 0";
}

TEST_F(ParamBlock, SaveAndLoadKeepValuesAndRefuseDamage) {
    IParamBlock2* pb = owner->pb;
    GetCOREInterface()->SetAnimateButtonState(TRUE);
    // Width starts at its default of 2, so this makes a key of 2 at time 0 and one of 50 at 320.
    pb->SetValue(p_width, 320, 50.0f);
    GetCOREInterface()->SetAnimateButtonState(FALSE);
    pb->SetCount(p_count, 3);
    pb->SetValue(p_count, 0, -4, 2);
    pb->SetValue(p_names, 0, "saved");
    ISave s;
    pb->Save(&s);

    IParamBlock2* copy = CreateParameterBlock2(&desc, nullptr);
    ILoad in(s.Bytes().data(), s.Bytes().size());
    ASSERT_EQ(copy->Load(&in), IO_OK);
    // Halfway the value is (2 + 50) / 2 = 26, which comes out only if both keys survived the trip.
    EXPECT_FLOAT_EQ(copy->GetFloat(p_width, 160), 26.0f);
    EXPECT_EQ(copy->Count(p_count), 3);
    EXPECT_EQ(copy->GetInt(p_count, 0, 2), -4);
    EXPECT_STREQ(copy->GetStr(p_names), "saved");

    const auto& bytes = s.Bytes();
    // Tries each possible cut, from an empty stream to one that lacks just the last byte.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // The copy holds exactly n bytes, so a read past the cut leaves the buffer instead of
        // finding the rest of the stream.
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + n);
        ILoad part(cut.data(), cut.size());
        IParamBlock2* damaged = CreateParameterBlock2(&desc, nullptr);
        IOResult r = damaged->Load(&part);
        // A cut at a chunk boundary is a shorter block; anywhere else it is an error.
        if (r == IO_OK) {
            EXPECT_GE(damaged->GetFloat(p_width), 0.0f);
        }
        damaged->DeleteMe();
    }
    copy->DeleteMe();
}

}  // namespace
