/*
 * Checks that a new scene unit is reported once to a registered listener, and that repeated or
 * refused values stay silent.
 */
#include "host/units.h"

#include <gtest/gtest.h>

#include "host/notify.h"
#include "host/time.h"

namespace {

void countChange(void* param, NotifyInfo*) {
    ++*static_cast<int*>(param);
}

TEST(Units, ChangingTheUnitTellsTheRegisteredObjects) {
    double before = GetMasterScale(UNITS_METERS);
    int changes = 0;
    RegisterNotification(countChange, &changes, NOTIFY_UNITS_CHANGE);
    SetMasterScale(0.01);
    EXPECT_DOUBLE_EQ(GetMasterScale(UNITS_METERS), 0.01);
    EXPECT_DOUBLE_EQ(GetMasterScale(UNITS_CENTIMETERS), 1);
    SetMasterScale(0.01);  // the same unit again: nothing changed
    SetMasterScale(0);     // refused
    EXPECT_EQ(changes, 1);
    // Unregistering comes first, so that putting the old unit back for later tests is not counted.
    UnRegisterNotification(countChange, &changes, NOTIFY_UNITS_CHANGE);
    SetMasterScale(before);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(GetFrameRate(), 30);
}

}  // namespace
