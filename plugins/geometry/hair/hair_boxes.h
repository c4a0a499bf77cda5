// Boxes of hair geometry. A knot K with side vectors A and B has four cross-section corners,
// always in the order K + A + B, K - A - B, K + A - B, K - A + B; every hair box is built from
// them. Moving boxes carry the corners' time-0 positions and their velocities.
#pragma once

#include "host/point3.h"
#include "lumocore/boxes.h"

namespace LumoUtils {

void crossSectionCorners(const Point3& k, const Point3& a, const Point3& b, Point3 out[4]);
void extendBox(StaticBox& box, const Point3& p);
// Intersects box with by: min = max of the mins, max = min of the maxes.
void clipBox(StaticBox& box, const StaticBox& by);
// Times: t0 = max, t1 = min; each of the two boxes intersected with its counterpart.
void clipBox(MovingBox& box, const MovingBox& by);

// The box of every knot's corners, clipped to the owner's box: how owners bound a strand.
StaticBox strandBox(const Point3* knots, const Point3* sideA, const Point3* sideB, int count,
                    const StaticBox& ownerBox);
MovingBox strandBox(float t0, float t1, const Point3* knots0, const Point3* sideA0,
                    const Point3* sideB0, const Point3* knotVel, const Point3* sideAVel,
                    const Point3* sideBVel, int count, const MovingBox& ownerBox);

// How a container (strand, fur face, fur primitive) splits its own box: both sides get the
// box, clamped at position on the split axis. Moving boxes take split values 0 to 2 for the
// position box and 4 to 6 for the velocity box. Other split values leave both sides whole.
void splitContainerBox(const StaticBox& box, int axis, float position, StaticBox& left,
                       StaticBox& right);
void splitContainerBox(const MovingBox& box, int split, float position, MovingBox& left,
                       MovingBox& right);

// The boxes of the parts of the convex hull of `count` corners that lie at or below (left)
// and at or above (right) position on the axis; then left.max and right.min on the axis are
// set to position. A part that no corner reaches stays empty except for that coordinate.
void splitCorners(const Point3* corners, int count, int axis, float position, StaticBox& left,
                  StaticBox& right);
// The same for moving corners: split values 0 to 2 test the positions, 4 to 6 the velocities;
// a crossing point is interpolated with one fraction in both.
void splitMovingCorners(const Point3* positions, const Point3* velocities, int count, int split,
                        float position, float t0, float t1, MovingBox& left, MovingBox& right);

}  // namespace LumoUtils
