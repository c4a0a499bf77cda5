/*
 * Checks the cut, the terminator and the return value of the bounded formatter, and the length
 * limit of the debug trace as a log sink receives it.
 */
#include "debug_print.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

namespace LumoUtils {
namespace {

TEST(SafeSnprintf, CutsTerminatesAndReportsOverflow) {
    char buf[16];
    // Filled with a non-zero byte so that a missing terminator would show in the string
    // comparisons.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(safeSnprintf(buf, 4, "%s", "0123456789"), -1);
    EXPECT_STREQ(buf, "012");
    EXPECT_EQ(safeSnprintf(buf, 0, "%s", "abc"), 0);
    EXPECT_EQ(safeSnprintf(buf, 4, "%s", "abcd"), -1);  // filled every byte: did not fit
    EXPECT_EQ(safeSnprintf(buf, 4, "%s", "abc"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(safeSnprintf(buf, 16, "%d-%d", 12, 34), 5);
    EXPECT_STREQ(buf, "12-34");
}

TEST(DebugPrintf, SendsAtMost511Characters) {
    std::vector<std::string> lines;
    win::setLogSink([&](const std::string& l) { lines.push_back(l); });
    std::string longText(600, 'y');
    debugPrintf("%s", longText.c_str());
    debugPrintf("tree depth %d", 12);
    // The sink holds a reference to the local lines, so it is removed before they go out of scope.
    win::setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longText.substr(0, 511));
    EXPECT_EQ(lines[1], "tree depth 12");
}

}  // namespace
}  // namespace LumoUtils
