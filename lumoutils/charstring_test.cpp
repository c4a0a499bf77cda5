/*
 * Checks when strings share a buffer and when they part, using the pointer and share count they
 * expose. Equal pointers show one buffer in use by both; a changed text beside an unchanged one
 * shows that a write split it. The bounded copy is tested by itself on a buffer of filler
 * characters.
 */
#include "charstring.h"

#include <cstring>

#include <gtest/gtest.h>

namespace LumoUtils {
namespace {

// EXPECT_STREQ tells null from "", so the empty string's null pointer is turned into "" first.
const char* text(const CharString& s) {
    return s.ptr() ? s.ptr() : "";
}

TEST(CharString, ConstructionFromTextAndLength) {
    struct Case {
        const char* text;
        int len;
        const char* expected;
        bool empty;
    };
    // The length caps the copy, but a terminator ends it sooner. A null text or a length of 0
    // makes no buffer at all.
    for (const Case& c : {Case{nullptr, 5, "", true}, Case{"abc", 0, "", true},
                          Case{"abcdef", 3, "abc", false}, Case{"ab", 10, "ab", false}}) {
        CharString s(c.text, c.len);
        EXPECT_EQ(s.ptr() == nullptr, c.empty) << c.expected;
        EXPECT_STREQ(text(s), c.expected);
    }
    EXPECT_EQ(CharString(nullptr).ptr(), nullptr);
    EXPECT_STREQ(CharString("xyz").ptr(), "xyz");
}

TEST(CharString, AppendToACopySplitsTheSharedBuffer) {
    CharString a("abc");
    CharString b(a);
    EXPECT_EQ(a.ptr(), b.ptr());
    EXPECT_EQ(a.shareCount(), 2);
    b.append("def");
    EXPECT_STREQ(b.ptr(), "abcdef");
    EXPECT_STREQ(a.ptr(), "abc");
    EXPECT_EQ(a.shareCount(), 1);
    EXPECT_EQ(b.shareCount(), 1);
    EXPECT_EQ(b.length(), 6);
}

TEST(CharString, AppendEdgeCases) {
    CharString s("abc");
    const char* before = s.ptr();
    s.append(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.ptr(), before);
    s.append(CharString());
    EXPECT_STREQ(s.ptr(), "abc");

    CharString e;
    e.append("hello");
    EXPECT_STREQ(e.ptr(), "hello");
    e.append(CharString(" world"));
    EXPECT_STREQ(e.ptr(), "hello world");
}

TEST(CharString, AssignmentSharesAndReleases) {
    CharString a("one");
    {
        CharString b("two");
        b = a;
        EXPECT_EQ(b.ptr(), a.ptr());
        EXPECT_EQ(a.shareCount(), 2);
        CharString& alias = b;
        b = alias;  // self-assignment keeps the buffer alive
        EXPECT_STREQ(b.ptr(), "one");
    }
    // The destructor of b at the end of the block took the count from 2 back to 1.
    EXPECT_EQ(a.shareCount(), 1);
    a.assign(nullptr);
    EXPECT_EQ(a.ptr(), nullptr);
    a.release();  // releasing an empty string does nothing
    EXPECT_EQ(a.length(), 0);
    a.assign("again");
    EXPECT_STREQ(a.ptr(), "again");
}

TEST(CharString, ResizeKeepsOldTextOnlyWhenAsked) {
    CharString a("abcdef");
    CharString b(a);
    // The buffer is shared, so this splits it: b gets four bytes holding "abc" and its terminator.
    b.resize(3, true);
    EXPECT_STREQ(b.ptr(), "abc");
    EXPECT_STREQ(a.ptr(), "abcdef");
    CharString c(a);
    c.resize(2, false);
    // Without keep the new buffer's contents are unset, so only its address is compared.
    EXPECT_NE(c.ptr(), a.ptr());
    EXPECT_STREQ(a.ptr(), "abcdef");
}

TEST(CopyBounded, CutsAndTerminates) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(copyBounded(buf, "abcdef", 4), 4);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(copyBounded(buf, "abcdef", 0), 0);
    // Size 0 has no room even for a terminator, so the filler must survive.
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(copyBounded(buf, "ab", 8), 3);
    EXPECT_STREQ(buf, "ab");
}

}  // namespace
}  // namespace LumoUtils
