// Colour constants shared by the lights, the sun and sky and the physical camera: the CIE 1964
// matching tables, the XYZ <-> RGB matrices, the inverse Gram matrix of the tables and the colour
// of a black body. Each deliverable that uses them carries its own copy, filled when it loads.
#pragma once

#include "host/point3.h"

class INode;
class ReferenceMaker;
class ReferenceTarget;

namespace LumoUtils {

// A 3x3 matrix stored as rows that are the images of the input's components, so that a colour
// taken as a row vector times the matrix converts it.
struct ColorMatrix {
    float m[3][3] = {};
    Color apply(const Color& c) const {
        return {c.r * m[0][0] + c.g * m[1][0] + c.b * m[2][0],
                c.r * m[0][1] + c.g * m[1][1] + c.b * m[2][1],
                c.r * m[0][2] + c.g * m[1][2] + c.b * m[2][2]};
    }
};

struct ColorMatching {
    static constexpr int kCount = 71;
    float startWavelength = 360.0f;  // nanometres
    float step = 5.0f;
    float x[kCount];
    float y[kCount];
    float z[kCount];
};

extern const ColorMatching cieColorMatching;
extern ColorMatrix cieRGBToXYZ;
extern ColorMatrix xyzToCieRGB;
extern ColorMatrix sRGBToXYZ;
extern ColorMatrix xyzToSRGB;
// The inverse of the matching tables' Gram matrix G[a][b] = sum of f_a * f_b (symmetric).
extern ColorMatrix cmfGramInverse;

// Runs once as the library loads; callable again (it only sets the same values).
void initColorSpaceConstants();

// The CIE RGB colour of a black body at `kelvin`, scaled so that its components' mean is 1.
// Black where every spectral sample is too small for single precision (below about 150 K).
Color blackbodyColor(float kelvin);

// The scene node of an object: the maker itself when it is a node, else the first node found
// through its dependents, depth first in the host's order (a modifier or a derived object in
// between counts). None when no node refers to it.
INode* findNodeForRefMaker(ReferenceMaker* maker);
INode* findNodeAmongDependents(ReferenceTarget* target);

}  // namespace LumoUtils
