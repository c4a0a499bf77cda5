// The Ornatrix hair objects of the stand-in: hair grown on a source mesh node (or strands a
// test hands over), with a width, an optional width map and a width curve from the root to the
// tip. The current class answers the strand and width interfaces; the older mesh-hair class is
// read through its members only. Neither has a render mesh, and both record when they are
// evaluated.
#pragma once

#include <host/block_owner.h>

#include "curve_eval.h"
#include "outside/ornatrix.h"

namespace outside {

enum OrnatrixParamID {
    ox_sourceNode,
    ox_strands,
    ox_points,
    ox_length,
    ox_width,
    ox_varied,
    ox_widthMap,
    ox_tipWidth
};

ClassDesc2* GetOrnatrixHairDesc();
ClassDesc2* GetOrnatrixMeshHairDesc();

class OrnatrixHair : public host::BlockOwner<OrnaHair> {
  public:
    explicit OrnatrixHair(ClassDesc2* cd);

    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override { return Interval(t, t); }
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        needDelete = FALSE;
        return nullptr;
    }
    ReferenceTarget* Clone(RemapDir& remap) override;

    // Strands a test hands over: growth stops, the parameters' width and curve still apply.
    void useStrands(std::vector<OrnaStrand> strands, const Mesh* distributionMesh = nullptr);
    const std::vector<TimeValue>& evaluations() const { return evaluations_; }

  private:
    void grow(TimeValue t);

    bool fixed_ = false;
    Mesh source_;
    OrnaCurveDiagramData curve_;
    std::vector<TimeValue> evaluations_;
};

// The current class: it answers both interfaces.
class OrnatrixHairObject : public OrnatrixHair,
                           OrnatrixStrandInterface,
                           OrnatrixWidthInterface,
                           OrnatrixWidthRecord,
                           OrnatrixWidthCurve {
  public:
    OrnatrixHairObject() : OrnatrixHair(GetOrnatrixHairDesc()) {}
    using OrnatrixHair::GetInterface;
    void* GetInterface(ULONG id) override;
    // A test's object that answers the strand interface only.
    bool answerWidth = true;

  private:
    int getStrandCount() override { return OrnaHair::getStrandCount(0); }
    bool hasDistributionMesh() override { return distribution.mesh != nullptr; }
    void getStrandTransform(Matrix3& out, int s) override {
        OrnaHair::getStrandTransform(out, s, 0);
    }
    const OrnaRootRecord* getStrandRootRecord(int s) override {
        return valid(s) ? &roots_[std::size_t(s)] : nullptr;
    }
    int getStrandPointCount(int s) override { return OrnaHair::getStrandPointCount(s, 0); }
    int getTotalPointCount(int) override { return OrnaHair::getTotalPointCount(0); }
    const float* getPoint(int index) override { return OrnaHair::getPoint(index, 0); }
    void getPointUVW(Point3& out, int s, int p, int) override {
        OrnaHair::getPointUVW(out, s, p, 0);
    }
    Mesh* getDistributionMesh() override { return distribution.mesh; }
    OrnatrixWidthRecord* getWidthRecord(int) override { return this; }
    float getWidth() override { return width; }
    Texmap* getWidthTexmap() override { return widthTexmap; }
    OrnatrixWidthCurve* getWidthCurve() override { return widthCurve ? this : nullptr; }
    float evaluate(float position) override { return evalCurve(*widthCurve, position); }
};

class OrnatrixMeshHair : public OrnatrixHair {
  public:
    OrnatrixMeshHair() : OrnatrixHair(GetOrnatrixMeshHairDesc()) {}
};

}  // namespace outside
