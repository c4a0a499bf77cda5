// Hand-built hairs for the tests: straight hairs along +z of radius r, so that hits and
// normals can be worked out on paper.
#pragma once

#include <vector>

#include "hair_boxes.h"
#include "hair_generator_base.h"
#include "hair_test_rays.h"
#include "moving_hair_strand.h"
#include "static_hair_strand.h"

namespace LumoUtils {

class TestGenerator : public HairGeneratorBase {
  public:
    explicit TestGenerator(int knots, int flat = 0) : knots_(knots), flat_(flat) {}
    int getNumSides() const override { return 4; }
    int getNumKnots() const override { return knots_; }
    void getSideTables(const float** a, const float** b) const override { *a = *b = nullptr; }
    int getFlatNormals(const Point3*, const Point3*, const Point3*) const override { return flat_; }

  private:
    int knots_, flat_;
};

// A straight hair at (x, y) from z = 0 up in steps of `step`, sides (r, 0, 0) and (0, r, 0).
struct StraightHair {
    std::vector<Point3> knots, sideA, sideB;

    StraightHair(int n, float x, float y, float r, float step = 1.0f) {
        for (int k = 0; k < n; ++k) {
            knots.emplace_back(x, y, step * float(k));
            sideA.emplace_back(r, 0, 0);
            sideB.emplace_back(0, r, 0);
        }
    }

    // A collapsed strand from the pool over these arrays, as an owner makes one.
    StaticHairStrand* makeStrand(const HairGeneratorBase& gen, int id,
                                 GeometryGenerator* owner = nullptr) const {
        auto* s = new StaticHairStrand;
        s->owner = owner;
        s->id = id;
        s->generator = &gen;
        s->knots = knots.data();
        s->sideA = sideA.data();
        s->sideB = sideB.data();
        StaticBox everything{{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}};
        s->box = strandBox(knots.data(), sideA.data(), sideB.data(), int(knots.size()), everything);
        return s;
    }
};

}  // namespace LumoUtils
