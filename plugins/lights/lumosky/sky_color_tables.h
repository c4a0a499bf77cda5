// Interim: the colour-matching tables and the XYZ to CIE RGB matrix that the model reads,
// until the lights' shared colour space replaces this file.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

constexpr int kCmfSamples = 71;
constexpr float kCmfStart = 360.0f;
constexpr float kCmfStep = 5.0f;

// clang-format off
inline constexpr float cieColorMatching[3][kCmfSamples] = {
    {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.02f, 0.04f, 0.08f, 0.14f, 0.20f, 0.26f, 0.31f, 0.36f, 0.38f, 0.39f, 0.37f, 0.34f, 0.30f, 0.25f, 0.20f, 0.13f, 0.08f, 0.04f, 0.02f, 0.01f, 0.00f, 0.02f, 0.04f, 0.07f, 0.12f, 0.17f, 0.24f, 0.30f, 0.38f, 0.45f, 0.53f, 0.62f, 0.71f, 0.79f, 0.88f, 0.95f, 1.01f, 1.07f, 1.12f, 1.13f, 1.12f, 1.09f, 1.03f, 0.95f, 0.86f, 0.75f, 0.65f, 0.54f, 0.43f, 0.34f, 0.27f, 0.20f, 0.15f, 0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.01f, 0.01f, 0.01f, 0.00f},
    {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.09f, 0.11f, 0.13f, 0.15f, 0.19f, 0.22f, 0.25f, 0.30f, 0.34f, 0.40f, 0.46f, 0.53f, 0.61f, 0.69f, 0.76f, 0.82f, 0.88f, 0.92f, 0.96f, 0.98f, 0.99f, 1.00f, 1.00f, 0.98f, 0.96f, 0.92f, 0.87f, 0.83f, 0.78f, 0.72f, 0.66f, 0.59f, 0.53f, 0.46f, 0.40f, 0.34f, 0.28f, 0.23f, 0.18f, 0.14f, 0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.02f, 0.01f, 0.01f, 0.01f, 0.00f, 0.00f, 0.00f},
    {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.03f, 0.09f, 0.20f, 0.39f, 0.66f, 0.97f, 1.28f, 1.55f, 1.80f, 1.97f, 2.03f, 1.99f, 1.90f, 1.75f, 1.55f, 1.32f, 1.03f, 0.77f, 0.57f, 0.42f, 0.30f, 0.22f, 0.16f, 0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.01f, 0.01f},
};
// clang-format on

// Rows are the RGB images of X, Y and Z: a row vector times the matrix converts.
inline constexpr float xyzToCieRGB[3][3] = {
    {2.3706727f, -0.5138832f, 0.0052981423f},
    {-0.9000386f, 1.4253021f, -0.014694885f},
    {-0.47063425f, 0.08858115f, 1.0093969f},
};

inline Point3 xyzToCieRGBColor(const Point3& c) {
    return {c.x * xyzToCieRGB[0][0] + c.y * xyzToCieRGB[1][0] + c.z * xyzToCieRGB[2][0],
            c.x * xyzToCieRGB[0][1] + c.y * xyzToCieRGB[1][1] + c.z * xyzToCieRGB[2][1],
            c.x * xyzToCieRGB[0][2] + c.y * xyzToCieRGB[1][2] + c.z * xyzToCieRGB[2][2]};
}

}  // namespace LumoUtils
