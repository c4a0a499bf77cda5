// The fur's renderer side: mesh snapshots of the source node for the render, the frame and
// each motion-blur sample, and the reference-frame face areas.
#include <algorithm>
#include <exception>

#include <lumocore/core.h>

#include "fur_instance.h"
#include "lumofur.h"

using LumoUtils::LumoCore;
using LumoUtils::LumoRenderInstance;
using LumoUtils::StaticMeshInfo;

// Reads the parameter at time 0, whatever frame is being rendered. A missing parameter block and
// an unset node both give null, so callers need just one test.
INode* LumoFur::sourceNode() {
    IParamBlock2* pb = pblocks_[lumofur_params];
    return pb ? pb->GetINode(fur_sourceNode, 0) : nullptr;
}

// The two vectors run in parallel, entry k of both belonging to one sample, so they are emptied
// together. A pointer obtained from sampleAt should not be kept across this call.
void LumoFur::freeSamples() {
    samples_.clear();
    sampleTimes_.clear();
}

// Drops the face areas of an earlier render; renderBegin computes them anew from the reference
// frame.
int LumoFur::init(const ObjectState& os, INode* node, LumoCore* core) {
    LumoRenderObject::init(os, node, core);
    faceAreas_.clear();
    return 1;
}

LumoRenderInstance* LumoFur::newRenderInstance(INode* node, LumoCore* core, int renderID) {
    return LumoUtils::newFurInstance(this, node, core, renderID);
}

// Fills one area per face of mesh_, indexed by face number, as half the length of the cross
// product of two edges. Edges (3,0,0) and (0,1,0) give a product of length 3 and so an area of
// 1.5. Without a mesh the list stays empty.
void LumoFur::computeFaceAreas() {
    faceAreas_.clear();
    const Mesh* mesh = mesh_.getMesh();
    if (!mesh)
        return;
    faceAreas_.resize(std::size_t(mesh->getNumFaces()));
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        const Face& face = mesh->faces[std::size_t(f)];
        const Point3& p0 = mesh->getVert(int(face.v[0]));
        const Point3 e1 = mesh->getVert(int(face.v[1])) - p0;
        const Point3 e2 = mesh->getVert(int(face.v[2])) - p0;
        faceAreas_[std::size_t(f)] = CrossProd(e1, e2).Length() / 2;
    }
}

// Takes the mesh at the reference frame instead of at t. The validity is emptied before the early
// returns, so after one of them frameBegin regards the snapshot as out of date and looks for the
// source again.
void LumoFur::renderBegin(TimeValue t, LumoCore* core) {
    LumoRenderObject::renderBegin(t, core);
    validity_.SetEmpty();
    mesh_.init();
    try {
        INode* source = sourceNode();
        if (!source)
            return;  // a fur without a source renders nothing
        // The block needs no null test here: sourceNode returns a node only when the block exists.
        const TimeValue ref = pblocks_[lumofur_params]->GetTimeValue(fur_referenceFrame, t);
        ObjectState os = source->EvalWorldState(ref);
        if (!os.obj)
            return;
        validity_ = os.obj->ObjectValidity(ref);
        mesh_.update(source, os.obj, ref, core, 0);
        // Samples must go whenever validity_ is set for another evaluation: takeSamples would
        // otherwise find old samples beside a validity that covers the shutter and keep them.
        freeSamples();
        // Reads mesh_, so it has to come after the update above.
        computeFaceAreas();
    } catch (const std::exception&) {
        // What was built stays; the fur renders from it or not at all.
    }
}

void LumoFur::renderEnd(LumoCore* core) {
    LumoRenderObject::renderEnd(core);
    mesh_.freeMem();
    faceAreas_.clear();
    freeSamples();
}

// Takes snapshots spread evenly from shutter open to shutter close, both included. It shares
// validity_ with the unblurred path of frameBegin and leaves mesh_ alone.
void LumoFur::takeSamples(LumoCore* core) {
    const double open = core->cameraData().shutterOpen;
    const double close = core->cameraData().shutterClose;
    if (!samples_.empty() && validity_.InInterval(static_cast<TimeValue>(open)) &&
        validity_.InInterval(static_cast<TimeValue>(close)))
        return;  // the source does not change over the shutter: the samples still hold

    // At least two, because the spacing below divides by n - 1.
    const int n = std::max(2, getNumGeometrySamples(core, 0));
    freeSamples();
    INode* source = nullptr;
    try {
        source = sourceNode();
    } catch (const std::exception&) {
        return;
    }
    if (!source)
        return;
    samples_.reserve(std::size_t(n));
    sampleTimes_.reserve(std::size_t(n));
    try {
        for (int k = 0; k < n; ++k) {
            // Computed in double and then cut to whole ticks: 0 to 10 in five samples gives 0,
            // 2.5, 5, 7.5, 10, stored as 0, 2, 5, 7, 10.
            const auto tk = static_cast<TimeValue>(open + (close - open) * k / (n - 1));
            ObjectState os = source->EvalWorldState(tk);
            if (!os.obj)
                break;
            if (k == 0)
                validity_ = os.obj->ObjectValidity(tk);
            auto snapshot = std::make_unique<StaticMeshInfo>();
            snapshot->init();
            snapshot->update(source, os.obj, tk, core, 1);
            // Both lists grow after the update has succeeded, so an exception in it cannot leave
            // them with different lengths.
            sampleTimes_.push_back(tk);
            samples_.push_back(std::move(snapshot));
        }
    } catch (const std::exception&) {
        // The samples taken so far stay.
    }
}

// Updates a map under the condition by which getFurParams hands it out: assigned and switched on
// at t.
void LumoFur::updateMaps(TimeValue t) {
    IParamBlock2* maps = pblocks_[lumofur_maps];
    if (!maps)
        return;
    static const ParamID mapSwitches[][2] = {
        {fur_map_length, fur_map_length_on},
        {fur_map_direction, fur_map_direction_on},
        {fur_map_bend, fur_map_bend_on},
        {fur_map_gravity, fur_map_gravity_on},
        {fur_map_density, fur_map_density_on},
        {fur_map_thickness, fur_map_thickness_on},
        {fur_map_initialDirection, fur_map_initialDirection_on},
    };
    for (const auto& [map, on] : mapSwitches)
        if (Texmap* texmap = maps->GetTexmap(map, t); texmap && maps->GetInt(on, t)) {
            Interval valid = FOREVER;
            texmap->Update(t, valid);
        }
}

// With motion blur the shutter samples are refreshed; without it mesh_ is retaken once t leaves
// validity_. Neither path recomputes the face areas, which stay those of the reference frame.
void LumoFur::frameBegin(TimeValue t, LumoCore* core) {
    LumoRenderObject::frameBegin(t, core);
    if (core && core->isMotionBlur()) {
        takeSamples(core);
    } else if (!validity_.InInterval(t)) {
        try {
            if (INode* source = sourceNode()) {
                ObjectState os = source->EvalWorldState(t);
                if (os.obj) {
                    validity_ = os.obj->ObjectValidity(t);
                    mesh_.update(source, os.obj, t, core, 0);
                }
            }
        } catch (const std::exception&) {
            // The snapshot keeps what it had.
        }
    }
    updateMaps(t);
}

void LumoFur::frameEnd(LumoCore* core) {
    LumoRenderObject::frameEnd(core);
}

// Finds the sample nearest to t, relying on ascending sample times; null when none are held. With
// samples at 100, 180 and 260 the midpoints are 140 and 220, so 219 gives the second sample and
// 220 the third.
StaticMeshInfo* LumoFur::sampleAt(TimeValue t) {
    const int n = numSamples();
    if (n == 0)
        return nullptr;
    if (t <= sampleTimes_[0])
        return sample(0);
    for (int i = 0; i + 1 < n; ++i) {
        // Half-way in double: an odd gap between two tick times has no integer midpoint.
        const double mid =
            (double(sampleTimes_[std::size_t(i)]) + sampleTimes_[std::size_t(i) + 1]) / 2;
        if (t < mid)
            return sample(i);
    }
    return sample(n - 1);
}
