// One-dimensional filter kernels, in units of the filter's width.
#pragma once

#include <cmath>

#include "fast_exp.h"
#include "ptex/filter.h"

namespace Ptex {

struct Kernel {
    FilterType type;
    float b = 0.f, c = 0.f;  // cubic parameters
    // The cubic's pieces, already divided by 6: k0 + x^2 (k2 + x k3) for |x| < 1 and
    // f0 + x (f1 + x (f2 + x f3)) for 1 <= |x| < 2.
    float k0 = 0.f, k2 = 0.f, k3 = 0.f, f0 = 0.f, f1 = 0.f, f2 = 0.f, f3 = 0.f;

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
        // Mitchell-Netravali cubic with parameters (b, c), support |x| < 2.
        k3 = (12 - 9 * b - 6 * c) / 6.f;
        k2 = (-18 + 12 * b + 6 * c) / 6.f;
        k0 = (6 - 2 * b) / 6.f;
        f3 = (-b - 6 * c) / 6.f;
        f2 = (6 * b + 30 * c) / 6.f;
        f1 = (-12 * b - 48 * c) / 6.f;
        f0 = (8 * b + 24 * c) / 6.f;
    }

    // Weight at x (in units of the width). The kernel builder lays out box and bilinear
    // weights itself and calls this for the smooth filters.
    float operator()(float x) const {
        x = std::fabs(x);
        switch (type) {
            case FilterType::Bilinear:
                return std::fmax(0.f, 1.f - x);
            case FilterType::Box:
                return x <= 0.5f ? 1.f : 0.f;
            case FilterType::Gaussian:
                return x < 2.f ? fastExp(-2.f * x * x) : 0.f;
            default:
                if (x < 1.f) {
                    return k0 + x * x * (k2 + x * k3);
                }
                return x < 2.f ? f0 + x * (f1 + x * (f2 + x * f3)) : 0.f;
        }
    }

    // The same at four places at once, for the smooth filters (Gaussian and the cubics).
    F4 operator()(F4 x) const {
        x = x < 0.f ? -x : x;
        if (type == FilterType::Gaussian) {
            F4 e = fastExp4(-2.f * x * x);
            return x < 2.f ? e : F4{};
        }
        F4 inner = k0 + x * x * (k2 + x * k3);
        F4 outer = f0 + x * (f1 + x * (f2 + x * f3));
        return x < 1.f ? inner : (x < 2.f ? outer : F4{});
    }
};

}  // namespace Ptex
