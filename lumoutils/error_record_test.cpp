/*
 * Takes error records through making, wrapping a cause, copying and releasing. The tests read the
 * record's fields directly, so they pin the counts and links as well as the text. Each record made
 * is released before its test ends, because one still held would leak.
 */
#include "error_record.h"

#include <string>

#include <gtest/gtest.h>

namespace LumoUtils {
namespace {

TEST(ErrorRecord, MakeFormatsAndCuts) {
    ErrorHandle h = nullptr;
    EXPECT_FALSE(hasError(h));
    makeErrorRecord(h, nullptr, -1, "cannot read %s line %d", "a.ies", 7);
    ASSERT_TRUE(hasError(h));
    EXPECT_STREQ(h->text, "cannot read a.ies line 7");
    EXPECT_EQ(h->code, -1);
    EXPECT_EQ(h->refcount, 1);
    EXPECT_EQ(h->cause, nullptr);
    releaseErrorRecord(h);
    EXPECT_EQ(h, nullptr);

    // 600 characters do not fit the 512-byte text: 511 are kept and the last byte is the
    // terminator.
    std::string longText(600, 'x');
    makeErrorRecord(h, nullptr, 3, "%s", longText.c_str());
    EXPECT_EQ(std::string(h->text), longText.substr(0, 511));
    releaseErrorRecord(h);

    // A null format still makes a record with its code and a count of one; just the text is empty.
    makeErrorRecord(h, nullptr, 5, nullptr);
    EXPECT_STREQ(h->text, "");
    EXPECT_EQ(h->code, 5);
    EXPECT_EQ(h->refcount, 1);
    releaseErrorRecord(h);

    releaseErrorRecord(h);  // a null handle stays null
    EXPECT_EQ(h, nullptr);
}

TEST(ErrorRecord, ReleasingOneHandleKeepsTheCauseForTheOthers) {
    ErrorHandle cause = nullptr, outer = nullptr, other = nullptr;
    makeErrorRecord(cause, nullptr, -1, "unexpected end of file");
    makeErrorRecordWithCause(outer, cause, -1, "cannot load profile");
    releaseErrorRecord(cause);  // the outer record holds the cause on its own
    ASSERT_NE(outer->cause, nullptr);
    // The count was 2 while cause and outer both held the record; dropping cause leaves 1.
    EXPECT_EQ(outer->cause->refcount, 1);

    copyErrorHandle(other, outer);
    EXPECT_EQ(outer->refcount, 2);
    // This takes the outer record from 2 to 1, so its cause must stay readable through other.
    releaseErrorRecord(outer);
    ASSERT_TRUE(hasError(other));
    ASSERT_NE(other->cause, nullptr);
    EXPECT_STREQ(other->cause->text, "unexpected end of file");
    releaseErrorRecord(other);  // the last holder frees the whole chain (ASan checks the rest)
}

TEST(ErrorRecord, CopyOfNullIsNull) {
    ErrorHandle src = nullptr, dst = nullptr;
    copyErrorHandle(dst, src);
    EXPECT_FALSE(hasError(dst));
}

}  // namespace
}  // namespace LumoUtils
