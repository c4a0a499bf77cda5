// What a dynamic primitive may tell the renderer about the shape of its expansion, so that the
// renderer can lay the expanded geometry out for the walk. The hints change how the renderer
// stores and traces what primitives expand into, never what a ray hits.
#pragma once

namespace LumoUtils {

// A dynamic primitive whose expansion is a handful of leaves (a hair strand: one segment per
// pair of knots) is expanded together with its parent, and its leaves are traced in the
// parent's tree. A tree per small primitive would cost a level of boxes that overlap far more
// than their leaves do, and a lazy expansion whose bookkeeping outweighs the leaves it makes.
// The primitive still expands and collapses through its own operations, with its parent.
class ExpandsWithParent {
  public:
    virtual ~ExpandsWithParent() = default;
};

}  // namespace LumoUtils
