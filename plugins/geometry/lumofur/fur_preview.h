// The fur's viewport preview: a limited number of hairs drawn as polylines through the knots
// of the strands the renderer would grow, spread evenly over the source mesh's faces. They
// come from the same strand generator as rendering, run without the renderer by TempHairGen
// on a world-space mesh snapshot of the source node.
#pragma once

#include <optional>
#include <vector>

#include <host/box3.h>
#include <lumorender/mesh_info.h>

#include "fur_mapper.h"
#include "fur_mesh_view.h"
#include "fur_params_generator.h"

class LumoFur;

namespace LumoUtils {

// The strand generator on the fur's parameter snapshot at one time, with the maps read on the
// mesh snapshot (no level of detail: there is no camera). Faces are the mesh's own indices.
class TempHairGen : public FurParamsGenerator<HairGenerator> {
  public:
    // Takes the fur's parameters at t and updates every map they use for t.
    TempHairGen(LumoFur& fur, TimeValue t, const StaticTransformedMesh& mesh);
    // From a parameter snapshot whose maps are already updated.
    TempHairGen(const FurParams& snapshot, const StaticTransformedMesh& mesh);

    int getNumKnots() const override { return params.knots; }
    void getSideTables(const float** first, const float** second) const override {
        *first = *second = nullptr;
    }
    int generateStrand(int face, int hair, const Point3* corners, const Point3* normals,
                       Point3* knots, Point3* sideA, Point3* sideB) const override;
    Point3 getRootBarycentric(int face, int hair) const override;

  private:
    void makeMapper();

    const StaticTransformedMesh& mesh_;
    std::optional<SnapshotMeshView> view_;
    std::optional<FurMapper> mapper_;
};

// The world-space snapshot of the source node that previews grow on. Its mesh is kept from one
// rebuild to the next, as retaking it on a large mesh with few preview hairs would cost many
// times the hairs: it is retaken for another node or another evaluated object, a time outside
// the interval the object holds over, or after `drop` (any change of the fur's parameters other
// than the source node moving: the source's own changes reach the fur through the block that
// names it). The transform, cheap to read, is read at every rebuild, so a move of the source or
// of a parent of it always shows.
class PreviewSnapshot {
  public:
    PreviewSnapshot() = default;
    PreviewSnapshot(const PreviewSnapshot&) = delete;
    PreviewSnapshot& operator=(const PreviewSnapshot&) = delete;

    // The snapshot of `source` at t, its mesh retaken where it does not hold.
    const StaticTransformedMesh& at(INode* source, TimeValue t);
    void drop() { meshValid_.SetEmpty(); }
    // Drops the mesh and its memory (the preview switched off).
    void release() {
        drop();
        info_.freeMem();
    }

  private:
    INode* node_ = nullptr;
    const Object* object_ = nullptr;
    Interval meshValid_;  // empty: not kept
    StaticMeshInfo info_;
    StaticTransformedMesh mesh_;
};

struct FurPreview {
    std::vector<std::vector<Point3>> polylines;  // world space
    TimeValue time = TIME_NegInfinity;           // the smallest time: out of date
    Box3 box;
    PreviewSnapshot snapshot;
};

// One hair (hair index 0) on each of min(faces, maxHairs) faces spread evenly over the mesh:
// face i takes part when floor(b i / F) and floor(b (i + 1) / F) differ. A culled hair leaves
// no polyline. Nothing without a mesh. The polylines already in `out` are written over, so a
// rebuild of as many hairs allocates nothing.
void buildPreviewPolylines(const StaticTransformedMesh& mesh, const HairGenerator& generator,
                           int maxHairs, std::vector<std::vector<Point3>>& out);

}  // namespace LumoUtils
