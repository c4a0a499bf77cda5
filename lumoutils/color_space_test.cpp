/*
 * Checks the colour constants against independently computed figures and the node search against a
 * small reference chain. The black body cases cover ordinary temperatures, the cold range where
 * single precision gives out, and the scaling to a largest component of one. The matrices are
 * tested by round trips, which rest on the load-time initialisation having run, since no test
 * calls initColorSpaceConstants.
 */
#include "color_space.h"

#include <cmath>

#include <gtest/gtest.h>

#include "host/inode.h"
#include "host/modifier.h"
#include "host/ref.h"

namespace LumoUtils {
namespace {

void expectColorNear(const Color& c, float r, float g, float b, float tol) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

TEST(ColorSpace, BlackbodyColourByTemperature) {
    struct Case {
        float kelvin, r, g, b;
    };
    // Planck's law summed over the matching tables in double precision, CIE RGB, mean 1.
    const Case cases[] = {{3000, 1.61914f, 0.96737f, 0.41349f},
                          {6500, 0.86289f, 1.02543f, 1.11168f},
                          {10000, 0.63739f, 0.98633f, 1.37628f},
                          {1000, 2.63407f, 0.36491f, 0.00103f},
                          {200, 3.29013f, -0.29315f, 0.00302f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kelvin);
        const Color col = blackbodyColor(c.kelvin);
        // Negative components are legitimate: at 200 K green is -0.29315, and the three still sum
        // to 3. Clamping inside blackbodyColor would break both this check and the mean below.
        expectColorNear(col, c.r, c.g, c.b, 2e-4f);
        EXPECT_NEAR((col.r + col.g + col.b) / 3.0f, 1.0f, 1e-6f);
    }
    EXPECT_GT(blackbodyColor(10000).b, blackbodyColor(10000).r);
    EXPECT_GT(blackbodyColor(3000).r, blackbodyColor(3000).b);
}

TEST(ColorSpace, BlackbodyTooColdForSinglePrecisionIsBlack) {
    for (float kelvin : {0.0f, 28.0f, 100.0f, 151.0f}) {
        SCOPED_TRACE(kelvin);
        const Color c = blackbodyColor(kelvin);
        EXPECT_EQ(c, Color(0, 0, 0));
    }
    // Just above the underflow the colour is finite and red.
    const Color warm = blackbodyColor(153.0f);
    EXPECT_TRUE(std::isfinite(warm.r) && std::isfinite(warm.g) && std::isfinite(warm.b));
    // With a mean of 1 the components sum to 3, so red above 3 means that green and blue together
    // are negative, as in the 200 K case.
    EXPECT_GT(warm.r, 3.0f);
}

TEST(ColorSpace, ShownBlackbodyColourHasLargestComponentOne) {
    Color c = blackbodyColor(6500);
    // At 6500 K blue is the largest at about 1.112, so it becomes 1 and red becomes 0.863 / 1.112,
    // about 0.776.
    c /= c.maxComponent();
    EXPECT_FLOAT_EQ(c.maxComponent(), 1.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_GT(c.r, 0.7f);
    EXPECT_FLOAT_EQ(Color(0.2f, 0.9f, 0.5f).maxComponent(), 0.9f);
    EXPECT_FLOAT_EQ(Color(0.2f, 0.1f, 0.5f).maxComponent(), 0.5f);
    EXPECT_FLOAT_EQ(Color(3, 0.1f, 0.5f).maxComponent(), 3.0f);
}

TEST(ColorSpace, MatricesAreInversesAndGramInverseMatches) {
    // The three unit colours exercise all nine entries of a matrix, as each picks out one row; the
    // mixed colour adds a check of the summing in apply().
    const Color probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, 0.5f, 0.2f}};
    for (const Color& p : probes) {
        expectColorNear(xyzToCieRGB.apply(cieRGBToXYZ.apply(p)), p.r, p.g, p.b, 1e-5f);
        expectColorNear(xyzToSRGB.apply(sRGBToXYZ.apply(p)), p.r, p.g, p.b, 1e-5f);
    }
    // Stored as rows of the inputs' images: red's XYZ is the first row.
    expectColorNear(sRGBToXYZ.apply({1, 0, 0}), 0.412424f, 0.212656f, 0.0193324f, 0);
    // sRGB white is D65: Y = 1.
    EXPECT_NEAR(sRGBToXYZ.apply({1, 1, 1}).g, 1.0f, 1e-5f);

    const float expected[3][3] = {{0.171779f, -0.13236f, -0.0199411f},
                                  {-0.13236f, 0.162677f, 0.0102157f},
                                  {-0.0199411f, 0.0102157f, 0.032179f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(cmfGramInverse.m[i][j], expected[i][j], 2e-6f) << i << "," << j;
    EXPECT_FLOAT_EQ(cieColorMatching.x[47], 1.13f);  // 595 nm
    // Index 37 is 545 nm, the last value written out for z; index 38 is the first that the
    // initialiser leaves to be filled with zero.
    EXPECT_FLOAT_EQ(cieColorMatching.z[37], 0.01f);
    EXPECT_FLOAT_EQ(cieColorMatching.z[38], 0.0f);
}

// A maker between a node and its object, as a derived object is.
class Between : public Object {
  public:
    // Any class id but a node's makes findNodeForRefMaker climb on through this maker's dependents
    // instead of casting it to INode.
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return ref_; }
    void SetReference(int, ReferenceTarget* t) override { ref_ = t; }
    // The instances are local variables, so the host must not delete them when their last
    // reference goes.
    bool DeleteWhenUnreferenced() override { return false; }

  private:
    ReferenceTarget* ref_ = nullptr;
};

TEST(ColorSpace, FindNodeThroughDependents) {
    Between object, unreferenced, middle;
    EXPECT_EQ(findNodeAmongDependents(&unreferenced), nullptr);
    EXPECT_EQ(findNodeForRefMaker(nullptr), nullptr);

    // The object's first dependent is a maker that is not a node; a node refers to that maker.
    ASSERT_EQ(middle.ReplaceReference(0, &object), REF_SUCCEED);
    // The search reaches middle, but nothing refers to middle yet, so this path ends without a
    // node.
    EXPECT_EQ(findNodeAmongDependents(&object), nullptr);
    auto* node = new INode;
    node->SetName("Holder");
    ASSERT_EQ(node->ReplaceReference(0, &middle), REF_SUCCEED);
    EXPECT_EQ(findNodeAmongDependents(&object), node);
    EXPECT_EQ(findNodeForRefMaker(&object), node);
    EXPECT_EQ(findNodeForRefMaker(node), node);
    // The node drops its reference before it is deleted, so middle no longer lists it as a
    // dependent; the search after it confirms that. Middle lets go of object likewise before both
    // leave scope.
    node->DeleteAllRefsFromMe();
    delete node;
    EXPECT_EQ(findNodeAmongDependents(&object), nullptr);
    middle.DeleteAllRefsFromMe();
}

}  // namespace
}  // namespace LumoUtils
