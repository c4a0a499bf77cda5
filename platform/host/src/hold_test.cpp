/*
 * Checks the undo history and the macro recorder through the code that feeds them: parameter
 * blocks and scene nodes. Changes made between Begin and Accept become one entry that Undo plays
 * back, while Cancel plays them back at once and leaves no entry. The hold and the recorder are
 * global, so the tests reset or drain them before relying on their contents. Deleted subjects must
 * drop out of the history, since a record left behind would be replayed on freed memory.
 */
#include "host/hold.h"

#include <gtest/gtest.h>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/iparamb2.h"
#include "host/macro_recorder.h"
#include "host/scripting.h"
#include "host/target.h"

namespace {

enum { p_width, p_pos, p_name };

// One parameter of each kind the hold has to restore: a single number with a default of 2, a table
// that starts with two entries and can grow, and a string.
ParamBlockDesc2 holdDesc(0, "HoldParams", 0, nullptr, P_AUTO_CONSTRUCT, 0,
                         {Param(p_width, "width", TYPE_FLOAT, 0, 0).def(2.0).range(0, 100),
                          Param(p_pos, "pos", TYPE_FLOAT_TAB, P_VARIABLE_SIZE, 0).table(2),
                          Param(p_name, "name", TYPE_STRING, 0, 0).defText("a")});

class HoldTest : public ::testing::Test {
  protected:
    void SetUp() override { theHold.Reset(); }
    void TearDown() override {
        // The block goes before the final reset, and deleting null is harmless for the test that
        // has already deleted it.
        delete pb;
        theHold.Reset();
    }
    // Built before SetUp runs, so the reset there also clears whatever building the block may have
    // left in the hold.
    IParamBlock2* pb = CreateParameterBlock2(&holdDesc, nullptr);
};

TEST_F(HoldTest, UndoRestoresTheValuesBeforeTheHold) {
    theHold.Begin();
    pb->SetValue(p_width, 0, 5.0f);
    // A second change in the same hold must not make 5 the value that undo returns to.
    pb->SetValue(p_width, 0, 7.0f);
    pb->SetCount(p_pos, 3);
    // Writes the entry that the new count has just added, so undo has to bring back the size as
    // well as the values.
    pb->SetValue(p_pos, 0, 0.5f, 2);
    pb->SetValue(p_name, 0, "b");
    theHold.Accept("Edit");
    ASSERT_EQ(theHold.NumUndoEntries(), 1);
    EXPECT_STREQ(theHold.UndoLabel(0), "Edit");

    long made = theHold.RecordsMade();
    EXPECT_TRUE(theHold.Undo());
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width), 2.0f);
    EXPECT_EQ(pb->Count(p_pos), 2);
    EXPECT_STREQ(pb->GetStr(p_name), "a");
    EXPECT_EQ(theHold.RecordsMade(), made) << "undoing makes no new records";
    // The whole hold was one entry, and the first Undo used it up.
    EXPECT_FALSE(theHold.Undo());
}

TEST_F(HoldTest, NothingIsRecordedOutsideAHoldOrWhileSuspended) {
    theHold.Accept("Alone");  // no open hold: harmless
    pb->SetValue(p_width, 0, 5.0f);
    EXPECT_EQ(theHold.NumUndoEntries(), 0);

    long before = theHold.RecordsMade();
    theHold.Begin();
    theHold.Suspend();
    EXPECT_FALSE(theHold.Holding());
    pb->SetValue(p_width, 0, 6.0f);
    theHold.Resume();
    EXPECT_TRUE(theHold.Holding());
    // The count has not moved, although the width was changed to 6 while the hold was suspended.
    EXPECT_EQ(theHold.RecordsMade(), before);
    pb->SetValue(p_name, 0, "c");
    EXPECT_EQ(theHold.RecordsMade(), before + 1);
    theHold.Accept("");
    theHold.Undo();
    // The entry holds only the string's record, so undo returns the name to "a" and leaves the
    // width at 6.
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width), 6.0f);
    EXPECT_STREQ(pb->GetStr(p_name), "a");
}

TEST_F(HoldTest, AnEmptyHoldStillMakesAnEntryAndNestedHoldsCloseAtTheOutermost) {
    theHold.Begin();
    theHold.Begin();
    pb->SetValue(p_width, 0, 9.0f);
    theHold.Accept("inner");
    // The inner Accept only lowers the nesting level from 2 to 1. The records stay open until the
    // outer one, whose label is the one kept.
    EXPECT_EQ(theHold.NumUndoEntries(), 0);
    theHold.Accept("outer");
    theHold.Begin();
    theHold.Accept("");
    ASSERT_EQ(theHold.NumUndoEntries(), 2);
    EXPECT_STREQ(theHold.UndoLabel(0), "outer");
    EXPECT_STREQ(theHold.UndoLabel(1), "");
}

TEST_F(HoldTest, CancelTakesBackAndDeletedBlocksLeaveTheHistory) {
    theHold.Begin();
    pb->SetValue(p_width, 0, 9.0f);
    theHold.Cancel();
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width), 2.0f);
    EXPECT_EQ(theHold.NumUndoEntries(), 0);

    theHold.Begin();
    pb->SetValue(p_width, 0, 9.0f);
    theHold.Accept("gone");
    // Deleting the block must remove its record from the finished entry. The entry itself stays,
    // now empty, which is why Undo still returns true.
    delete pb;
    pb = nullptr;
    EXPECT_TRUE(theHold.Undo());  // nothing left to restore, nothing touched
}

// An object whose settings live in a block of its own, as plug-in objects keep them.
class BlockObject : public Object {
  public:
    // ReplaceReference stores the block through SetReference, which already resolves to this class
    // inside the constructor body. The member's null initializer has run by then and cannot
    // overwrite the result.
    BlockObject() { ReplaceReference(0, CreateParameterBlock2(&holdDesc, this)); }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? block : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            block = dynamic_cast<IParamBlock2*>(target);
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    IParamBlock2* block = nullptr;
};

// Compares addresses only and never follows the node pointer, so it can be asked about a node that
// has been deleted.
bool inScene(Interface* ip, INode* node) {
    for (INode* n : ip->SceneNodes())
        if (n == node)
            return true;
    return false;
}

TEST_F(HoldTest, CancelAndUndoDeleteTheNodesMadeInTheHoldAndOnlyThose) {
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    INode* kept = ip->CreateObjectNode(new TargetObject);
    std::size_t before = ip->SceneNodes().size();

    // The object's block changes before its node exists: the node takes the object and its
    // block along, and the block's records must not be replayed on what is gone.
    theHold.Begin();
    auto* object = new BlockObject;
    // This record is older than the node's own. Cancel goes from newest to oldest, so the node is
    // deleted first and this record must be gone by the time its turn comes.
    object->block->SetValue(p_width, 0, 9.0f);
    INode* made = ip->CreateObjectNode(object);
    INode* aimed = host::CreateTargetFor(ip, made, Point3(0, 0, -10));
    INode* goneEarly = ip->CreateObjectNode(new TargetObject);
    ip->DeleteNode(goneEarly);  // deleted inside the hold: its record goes with it
    // A node that existed before the hold may be edited in it, but cancelling must not delete it.
    kept->SetName("renamed inside");
    theHold.Cancel();
    EXPECT_FALSE(inScene(ip, made));
    EXPECT_FALSE(inScene(ip, aimed));
    EXPECT_TRUE(inScene(ip, kept));
    EXPECT_EQ(ip->SceneNodes().size(), before);

    theHold.Begin();
    INode* undone = ip->CreateObjectNode(new BlockObject);
    theHold.Accept("Create");
    EXPECT_TRUE(inScene(ip, undone));
    EXPECT_TRUE(theHold.Undo());
    EXPECT_FALSE(inScene(ip, undone));
    EXPECT_TRUE(inScene(ip, kept));

    // Outside a hold a node is the scene's for good.
    INode* plain = ip->CreateObjectNode(new TargetObject);
    theHold.Begin();
    // Cancelling an empty hold must leave a node made before it alone.
    theHold.Cancel();
    EXPECT_TRUE(inScene(ip, plain));
    ip->ResetScene();
}

TEST(MacroRecorder, RecordsCreationsAndParameterSetsOnlyWhileOnAndEnabled) {
    // Discards anything earlier tests left in the listener, so that the exact comparisons below
    // start from nothing.
    host::TakeListenerOutput();
    IParamBlock2* pb = CreateParameterBlock2(&holdDesc, nullptr);
    pb->SetValue(p_width, 0, 3.0f);
    EXPECT_EQ(host::TakeListenerOutput(), "") << "off at start-up";

    macroRecorder->SetOn(true);
    pb->SetValue(p_width, 0, 4.5f);
    pb->SetValue(p_name, 0, "b");
    EXPECT_EQ(host::TakeListenerOutput(), "$.width = 4.5\n$.name = \"b\"\n");
    macroRecorder->Disable();
    macroRecorder->Disable();
    // Two calls to Disable need two calls to Enable; after the first one the count is still 1 and
    // the change of width leaves no line.
    macroRecorder->Enable();
    pb->SetValue(p_width, 0, 5.0f);
    EXPECT_EQ(host::TakeListenerOutput(), "") << "disabling nests";
    macroRecorder->Enable();
    EXPECT_TRUE(macroRecorder->Enabled());

    // The recorder's lines are built from the class name, so Create can return null.
    struct Desc : ClassDesc2 {
        int IsPublic() override { return 1; }
        Animatable* Create(BOOL) override { return nullptr; }
        const char* ClassName() override { return "Thing"; }
        SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
        Class_ID ClassID() override { return Class_ID(1, 2); }
        const char* Category() override { return ""; }
    } desc;
    macroRecorder->BeginCreate(&desc);
    macroRecorder->Cancel();
    macroRecorder->EmitScript();
    EXPECT_EQ(host::TakeListenerOutput(), "") << "a cancelled creation leaves no line";
    macroRecorder->BeginCreate(&desc);
    // Without properties the line ends in empty parentheses; once properties are set they take
    // that place, in the order they were given.
    EXPECT_EQ(macroRecorder->Pending(), "Thing ()");
    macroRecorder->SetProperty("pos", "[1,2,3]");
    macroRecorder->SetProperty("isSelected", "on");
    macroRecorder->EmitScript();
    EXPECT_EQ(host::TakeListenerOutput(), "Thing pos:[1,2,3] isSelected:on\n");
    EXPECT_EQ(macroRecorder->Pending(), "");
    // The recorder outlives the test, and leaving it on would make later parameter changes write
    // to the listener.
    macroRecorder->SetOn(false);
    delete pb;
}

}  // namespace
