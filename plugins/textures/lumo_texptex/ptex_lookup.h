// From a renderer hit to a Ptex face and the coordinates (u, v) inside it, with the filter
// footprint; then the filtered colour.
#pragma once

#include <ptex/filter.h>

#include "lumocore/context.h"
#include "lumocore/shade_facets.h"
#include "mesh_views.h"
#include "ptex_color.h"

namespace LumoUtils {

struct PtexFaceCoords {
    int faceId = -1;
    float u = 0, v = 0;
    float uw1 = 0, vw1 = 0, uw2 = 0, vw2 = 0;
};

// Coordinates (s, t) of w in the basis (a, b), least squares in 3D; (0, 0) for a degenerate
// basis.
void basisCoords(const Point3& a, const Point3& b, const Point3& w, double& s, double& t);

// Fills the view's per-triangle frames for a texture of numFaces faces: a render before it
// finds each hit's face by walking the polygon, a render after it by one record.
void buildFrames(OrigMeshInterface& view, bool quadMesh, int numFaces);

// The Ptex face and coordinates of the context's hit; false when the hit has none (no face,
// a face the view doesn't know, a face id past the texture's numFaces).
bool findPtexFace(LumoContext& ctx, const OrigMeshInterface& view, bool quadMesh, int numFaces,
                  bool withFootprint, PtexFaceCoords& out);

// The shading facets a lookup asks of its hit's shadeable. A render thread keeps its last
// shadeable's: a shadeable answers the same facets for its whole life, consecutive hits mostly
// share one, and two interface calls per lookup cost more than the comparison.
struct PtexShadeFacets {
    RenderShadeable* shadeable = nullptr;
    ObjectShadeInstance* object = nullptr;
    PointMapping* mapping = nullptr;
};

struct PtexFilterSettings {
    int type = 2;
    float width = 1.0f, blur = 0.0f;
};

// The colour at the hit: white with alpha 1 without a filter or a view, or where the hit has
// no face of the texture. facets, when given, is the calling thread's (emptied for each render).
AColor evalPtex(LumoContext& ctx, const OrigMeshInterface* view, bool quadMesh, int numFaces,
                const Ptex::Filter* filter, const PtexFilterSettings& settings,
                const PtexColorRule& rule, PtexShadeFacets* facets = nullptr);

}  // namespace LumoUtils
