// One-dimensional filter kernels, in units of the filter's width.
#pragma once

#include <cmath>

#include "ptex/filter.h"

namespace Ptex {

// Mitchell-Netravali cubic with parameters (b, c), support |x| < 2.
inline float cubic(float x, float b, float c) {
    x = std::fabs(x);
    float x2 = x * x, x3 = x2 * x;
    if (x < 1.f) {
        return ((12 - 9 * b - 6 * c) * x3 + (-18 + 12 * b + 6 * c) * x2 + (6 - 2 * b)) / 6.f;
    }
    if (x < 2.f) {
        return ((-b - 6 * c) * x3 + (6 * b + 30 * c) * x2 + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6.f;
    }
    return 0.f;
}

struct Kernel {
    FilterType type;
    float b = 0.f, c = 0.f;  // cubic parameters

    Kernel(FilterType t, float sharpness) : type(t) {
        switch (t) {
            case FilterType::Bicubic: {
                float s = std::fmin(std::fmax(sharpness, 0.f), 1.f);
                b = 1.f - s;
                c = s / 2.f;
                break;
            }
            case FilterType::BSpline:
                b = 1.f;
                break;
            case FilterType::CatmullRom:
                c = 0.5f;
                break;
            case FilterType::Mitchell:
                b = c = 1.f / 3.f;
                break;
            default:
                break;
        }
    }

    // Weight at x (in units of the width). The kernel builder lays out box and bilinear
    // weights itself and calls this for the smooth filters.
    float operator()(float x) const {
        switch (type) {
            case FilterType::Bilinear:
                return std::fmax(0.f, 1.f - std::fabs(x));
            case FilterType::Box:
                return std::fabs(x) <= 0.5f ? 1.f : 0.f;
            case FilterType::Gaussian:
                return std::fabs(x) < 2.f ? std::exp(-2.f * x * x) : 0.f;
            default:
                return cubic(x, b, c);
        }
    }
};

}  // namespace Ptex
