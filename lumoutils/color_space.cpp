/*
 * Holds the colour matching tables and derives from them the inverse Gram matrix and the colour of
 * a black body, beside two pairs of fixed conversion matrices. A static object fills the matrices
 * at load, and blackbodyColor then reads the tables and xyzToCieRGB without locking or changing
 * them. The two node searches at the end are separate from the colour code: they call each other
 * to climb from an object through its dependents to a scene node.
 */
#include "color_space.h"

#include <cmath>

#include "host/inode.h"
#include "host/ref.h"

namespace LumoUtils {

// Entry i belongs to the wavelength 360 + 5 * i nm, so the 71 entries run from 360 to 710 nm.
// blackbodyColor writes that formula out with its own constants, so a change of start or step here
// must be made there too.
const ColorMatching
    cieColorMatching =
        {
            360.0f,
            5.0f,
            {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.02f, 0.04f, 0.08f, 0.14f,
             0.20f, 0.26f, 0.31f, 0.36f, 0.38f, 0.39f, 0.37f, 0.34f, 0.30f, 0.25f, 0.20f, 0.13f,
             0.08f, 0.04f, 0.02f, 0.01f, 0.00f, 0.02f, 0.04f, 0.07f, 0.12f, 0.17f, 0.24f, 0.30f,
             0.38f, 0.45f, 0.53f, 0.62f, 0.71f, 0.79f, 0.88f, 0.95f, 1.01f, 1.07f, 1.12f, 1.13f,
             1.12f, 1.09f, 1.03f, 0.95f, 0.86f, 0.75f, 0.65f, 0.54f, 0.43f, 0.34f, 0.27f, 0.20f,
             0.15f, 0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.01f, 0.01f, 0.01f, 0.00f},
            {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.01f,
             0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.09f, 0.11f, 0.13f, 0.15f, 0.19f, 0.22f,
             0.25f, 0.30f, 0.34f, 0.40f, 0.46f, 0.53f, 0.61f, 0.69f, 0.76f, 0.82f, 0.88f, 0.92f,
             0.96f, 0.98f, 0.99f, 1.00f, 1.00f, 0.98f, 0.96f, 0.92f, 0.87f, 0.83f, 0.78f, 0.72f,
             0.66f, 0.59f, 0.53f, 0.46f, 0.40f, 0.34f, 0.28f, 0.23f, 0.18f, 0.14f, 0.11f, 0.08f,
             0.06f, 0.04f, 0.03f, 0.02f, 0.02f, 0.01f, 0.01f, 0.01f, 0.00f, 0.00f, 0.00f},
            {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.03f, 0.09f, 0.20f,
             0.39f, 0.66f, 0.97f, 1.28f, 1.55f, 1.80f, 1.97f, 2.03f, 1.99f, 1.90f,
             1.75f, 1.55f, 1.32f, 1.03f, 0.77f, 0.57f, 0.42f, 0.30f, 0.22f, 0.16f,
             0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.01f, 0.01f},  // the rest are zero
};

ColorMatrix cieRGBToXYZ;
ColorMatrix xyzToCieRGB;
ColorMatrix sRGBToXYZ;
ColorMatrix xyzToSRGB;
ColorMatrix cmfGramInverse;

namespace {

// Stores a matrix given in mathematical form (rows = output components) in the row-vector form.
ColorMatrix fromOutputRows(const float (&rows)[3][3]) {
    ColorMatrix m;
    // The indices swap because apply() multiplies a row vector: in cieRGBToXYZ the 0.31068 of
    // output X and input green lands in m[1][0], which apply() multiplies by c.g.
    for (int out = 0; out < 3; ++out)
        for (int in = 0; in < 3; ++in)
            m.m[in][out] = rows[out][in];
    return m;
}

// Inverse of a symmetric 3x3 matrix by cofactors: products in double, each cofactor rounded to
// single and divided by the single-precision determinant (expanded along the third column).
ColorMatrix invertSymmetric(float a, float b, float c, float d, float e, float f) {
    // | a b c |
    // | b d e |
    // | c e f |
    const double A = a, B = b, C = c, D = d, E = e, F = f;
    const double c00 = D * F - E * E, c01 = -(B * F - E * C), c02 = B * E - D * C;
    const double c11 = A * F - C * C, c12 = -(A * E - B * C), c22 = A * D - B * B;
    // The determinant must not be zero. For a diagonal matrix 2, 4, 5 the cofactor c00 is 20 and
    // the determinant 5 * 8 = 40, giving 0.5 as the first entry. The cofactor matrix of a
    // symmetric matrix is symmetric too, so it needs no transposing.
    const float det = float(C * c02 + E * c12 + F * c22);
    const float cof[3][3] = {{float(c00), float(c01), float(c02)},
                             {float(c01), float(c11), float(c12)},
                             {float(c02), float(c12), float(c22)}};
    ColorMatrix m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = cof[i][j] / det;
    return m;
}

// Must stay below the table and the matrices: objects of one source file are initialised in the
// order of their definitions, and the constructor reads the former and fills the latter.
struct ColorSpaceInit {
    ColorSpaceInit() { initColorSpaceConstants(); }
} colorSpaceInit;

}  // namespace

void initColorSpaceConstants() {
    cieRGBToXYZ = fromOutputRows({{0.488718f, 0.31068f, 0.200602f},
                                  {0.176204f, 0.812985f, 0.0108109f},
                                  {0.0f, 0.0102048f, 0.989795f}});
    xyzToCieRGB = fromOutputRows({{2.3706727f, -0.9000386f, -0.47063425f},
                                  {-0.5138832f, 1.4253021f, 0.08858115f},
                                  {0.0052981423f, -0.014694885f, 1.0093969f}});
    sRGBToXYZ = fromOutputRows({{0.412424f, 0.357579f, 0.180464f},
                                {0.212656f, 0.715158f, 0.0721856f},
                                {0.0193324f, 0.119193f, 0.950444f}});
    xyzToSRGB = fromOutputRows({{3.24070859f, -1.53725922f, -0.498570383f},
                                {-0.969257355f, 1.87599516f, 0.0415555611f},
                                {0.0556350797f, -0.203995809f, 1.05706954f}});
    const ColorMatching& t = cieColorMatching;
    // Six sums are enough, as the Gram matrix is symmetric. They are plain sums over the samples,
    // not multiplied by the 5 nm step, so the inverse fits projections that are summed the same
    // way.
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (int i = 0; i < ColorMatching::kCount; ++i) {
        xx += t.x[i] * t.x[i];
        xy += t.x[i] * t.y[i];
        xz += t.x[i] * t.z[i];
        yy += t.y[i] * t.y[i];
        yz += t.y[i] * t.z[i];
        zz += t.z[i] * t.z[i];
    }
    cmfGramInverse = invertSymmetric(xx, xy, xz, yy, yz, zz);
}

Color blackbodyColor(float kelvin) {
    constexpr double c1 = 3.7417712843186317e-16;  // 2 pi h c^2, W m^2
    constexpr double hc = 1.9864455003959036e-25;  // J m
    constexpr double k = 1.3806504e-23;            // J / K
    const ColorMatching& t = cieColorMatching;
    float X = 0, Y = 0, Z = 0;
    const double kT = double(kelvin) * k;
    for (int i = 0; i < ColorMatching::kCount; ++i) {
        // Planck's law takes metres, hence the 1e-9 factor. At 0 K the exponent's quotient is
        // infinite, the exponential too, and the sample becomes 0.
        const double lambda = double(float(360 + 5 * i) * 1e-9f);
        const double l5 = lambda * lambda * lambda * lambda * lambda;
        const float B = float(c1 / l5 / (std::exp(hc / (lambda * kT)) - 1.0));
        X += t.x[i] * B;
        Y += t.y[i] * B;
        Z += t.z[i] * B;
    }
    // A common factor such as the step cancels in the division by the mean below; it changes the
    // size of the sums, not the resulting colour.
    X *= t.step;
    Y *= t.step;
    Z *= t.step;
    const Color rgb = xyzToCieRGB.apply({X, Y, Z});
    const float mean = (rgb.r + rgb.g + rgb.b) / 3.0f;
    // Every sample rounds to zero in single precision at low temperatures (and 0 K): the mean is
    // then zero and the colour is black rather than 0/0.
    if (!(mean > 0.0f) || !std::isfinite(mean))
        return {0, 0, 0};
    return {rgb.r / mean, rgb.g / mean, rgb.b / mean};
}

INode* findNodeForRefMaker(ReferenceMaker* maker) {
    if (!maker)
        return nullptr;
    // The node test comes before the climb, so the search ends at the nearest node on a path and
    // does not go on to what refers to that node. It also has to precede the cast, which checks
    // nothing itself.
    if (maker->SuperClassID() == BASENODE_CLASS_ID)
        return static_cast<INode*>(maker);
    if (maker->IsRefTarget())
        return findNodeAmongDependents(static_cast<ReferenceTarget*>(maker));
    return nullptr;
}

INode* findNodeAmongDependents(ReferenceTarget* target) {
    if (!target)
        return nullptr;
    // Each dependent is followed to its end before the next is tried, so with several instances
    // the first node reached wins. The recursion keeps no record of visited makers and relies on
    // the references forming no cycle.
    for (ReferenceMaker* dependent : target->Dependents())
        if (INode* node = findNodeForRefMaker(dependent))
            return node;
    return nullptr;
}

}  // namespace LumoUtils
