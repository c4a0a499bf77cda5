#include "host/hold.h"

#include <gtest/gtest.h>

#include "host/iparamb2.h"

namespace {

enum { p_width, p_pos, p_name };

ParamBlockDesc2 holdDesc(0, "HoldParams", 0, nullptr, P_AUTO_CONSTRUCT, 0,
                         {Param(p_width, "width", TYPE_FLOAT, 0, 0).def(2.0).range(0, 100),
                          Param(p_pos, "pos", TYPE_FLOAT_TAB, P_VARIABLE_SIZE, 0).table(2),
                          Param(p_name, "name", TYPE_STRING, 0, 0).defText("a")});

class HoldTest : public ::testing::Test {
  protected:
    void SetUp() override { theHold.Reset(); }
    void TearDown() override {
        delete pb;
        theHold.Reset();
    }
    IParamBlock2* pb = CreateParameterBlock2(&holdDesc, nullptr);
};

TEST_F(HoldTest, UndoRestoresTheValuesBeforeTheHold) {
    theHold.Begin();
    pb->SetValue(p_width, 0, 5.0f);
    pb->SetValue(p_width, 0, 7.0f);
    pb->SetCount(p_pos, 3);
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
    EXPECT_EQ(theHold.RecordsMade(), before);
    pb->SetValue(p_name, 0, "c");
    EXPECT_EQ(theHold.RecordsMade(), before + 1);
    theHold.Accept("");
    theHold.Undo();
    EXPECT_FLOAT_EQ(pb->GetFloat(p_width), 6.0f);
    EXPECT_STREQ(pb->GetStr(p_name), "a");
}

TEST_F(HoldTest, AnEmptyHoldStillMakesAnEntryAndNestedHoldsCloseAtTheOutermost) {
    theHold.Begin();
    theHold.Begin();
    pb->SetValue(p_width, 0, 9.0f);
    theHold.Accept("inner");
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
    delete pb;
    pb = nullptr;
    EXPECT_TRUE(theHold.Undo());  // nothing left to restore, nothing touched
}

}  // namespace
