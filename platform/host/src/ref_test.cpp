// References: a target that refers back to its maker, directly or through others, is refused
// wherever the reference is made, and the references stay as they were.
#include <gtest/gtest.h>

#include "host/ref.h"

namespace {

// A target with two references of any kind.
class Link : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override { return refs_[i]; }
    void SetReference(int i, ReferenceTarget* t) override { refs_[i] = t; }
    bool DeleteWhenUnreferenced() override { return false; }

  private:
    ReferenceTarget* refs_[2] = {nullptr, nullptr};
};

TEST(References, ACycleIsRefusedWhereverItWouldClose) {
    Link a, b, c;
    // Itself.
    EXPECT_EQ(a.ReplaceReference(0, &a), REF_FAIL);
    EXPECT_EQ(a.GetReference(0), nullptr);
    EXPECT_FALSE(a.HasDependents());
    // Two that name each other.
    ASSERT_EQ(a.ReplaceReference(0, &b), REF_SUCCEED);
    EXPECT_EQ(b.ReplaceReference(1, &a), REF_FAIL);
    EXPECT_EQ(b.GetReference(1), nullptr);
    // Through a third, reached by the second reference of the middle one.
    ASSERT_EQ(b.ReplaceReference(1, &c), REF_SUCCEED);
    std::vector<ReferenceMaker*> cycle = c.CycleThrough(&a);
    ASSERT_EQ(cycle.size(), 3u);
    EXPECT_EQ(cycle[0], &a);
    EXPECT_EQ(cycle[1], &b);
    EXPECT_EQ(cycle[2], &c);
    EXPECT_EQ(c.ReplaceReference(0, &a), REF_FAIL);
    EXPECT_EQ(c.GetReference(0), nullptr);
    ASSERT_EQ(a.Dependents().size(), 0u);
    // Shared targets close no cycle: a diamond is allowed.
    EXPECT_EQ(a.ReplaceReference(1, &c), REF_SUCCEED);
    EXPECT_FALSE(c.CycleThrough(&b).empty());
    EXPECT_TRUE(a.CycleThrough(&c).empty());
    a.DeleteAllRefsFromMe();
    b.DeleteAllRefsFromMe();
}

}  // namespace
