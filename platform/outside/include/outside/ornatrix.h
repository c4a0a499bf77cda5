// Ornatrix, an outside hair plug-in of the host, as the suite sees it: the two interfaces its
// hair objects answer by numeric id, and the hair object class whose members older objects
// are read through. OrnaCore.dll, Ornatrix's core library, exports the curve evaluator.
#pragma once

#include <cstdint>
#include <vector>

#include <host/matrix3.h>
#include <host/mesh.h>
#include <host/object.h>

class Texmap;

constexpr Class_ID ORNATRIX_HAIR_CLASS_ID(0x0bfd4d76, 0x5dc22b67);
constexpr Class_ID ORNATRIX_OLD_HAIR_CLASS_ID(0x2737ea1d, 0x3fe4aea7);
// The hair class read through its members, with distribution data.
constexpr Class_ID ORNATRIX_MESH_HAIR_CLASS_ID(0x65c071fc, 0x27dc3eb0);

constexpr ULONG ORNATRIX_STRAND_INTERFACE = 0x1113D;
constexpr ULONG ORNATRIX_WIDTH_INTERFACE = 0x1113E;

// The name and decorated export of OrnaCurveDiagramData::Eval(float).
constexpr const char* kOrnaCoreModule = "OrnaCore.dll";
constexpr const char* kOrnaCurveEvalExport = "?Eval@OrnaCurveDiagramData@@QEAAMM@Z";

// A width curve over the strand, 0 at the root and 1 at the tip: a polyline of up to eight
// points with increasing x. Its evaluator lives in OrnaCore.dll.
class OrnaCurveDiagramData {
  public:
    int count = 0;
    float x[8] = {};
    float y[8] = {};
};
// The exported member, called with the curve as its object.
using OrnaCurveEvalFn = float (*)(const OrnaCurveDiagramData*, float);

// What a strand grows from: the face of the distribution mesh (at byte 4).
struct OrnaRootRecord {
    float reserved = 0;
    std::uint32_t face = 0;
    float u = 0, v = 0;
};

// Per-strand item of the distribution data: 20 bytes, the root face at byte 12.
struct OrnaStrandItem {
    float u = 0, v = 0, w = 0;
    std::uint32_t face = 0;
    float reserved = 0;
};
static_assert(sizeof(OrnaStrandItem) == 20);

constexpr std::uint32_t ORNA_HAS_DISTRIBUTION_MESH = 0x800000;

struct OrnaDistributionData {
    std::uint32_t flags = 0;
    Mesh* mesh = nullptr;
    const OrnaStrandItem* items = nullptr;
};

class OrnatrixStrandInterface {
  public:
    virtual ~OrnatrixStrandInterface() = default;
    virtual int getStrandCount() = 0;
    virtual bool hasDistributionMesh() = 0;
    virtual void getStrandTransform(Matrix3& out, int strand) = 0;
    virtual const OrnaRootRecord* getStrandRootRecord(int strand) = 0;
    virtual int getStrandPointCount(int strand) = 0;
    virtual int getTotalPointCount(int reserved) = 0;
    // Point `index` of all strands' points (strand after strand), in the strand's space.
    virtual const float* getPoint(int index) = 0;
    virtual void getPointUVW(Point3& out, int strand, int point, int reserved) = 0;
    virtual Mesh* getDistributionMesh() = 0;
};

class OrnatrixWidthCurve {
  public:
    virtual ~OrnatrixWidthCurve() = default;
    virtual float evaluate(float position) = 0;
};

class OrnatrixWidthRecord {
  public:
    virtual ~OrnatrixWidthRecord() = default;
    virtual float getWidth() = 0;
    virtual Texmap* getWidthTexmap() = 0;
    virtual OrnatrixWidthCurve* getWidthCurve() = 0;
};

class OrnatrixWidthInterface {
  public:
    virtual ~OrnatrixWidthInterface() = default;
    virtual OrnatrixWidthRecord* getWidthRecord(int reserved) = 0;
};

// One strand as a test or the growth hands it to the object.
struct OrnaStrand {
    Matrix3 transform;           // strand space to object space
    std::vector<Point3> points;  // in strand space, root first
    std::vector<Point3> uvws;    // one per point
    std::uint32_t face = 0;      // distribution mesh face of the root
};

// The Ornatrix hair object's own operations and members. The operations read the strands
// the object holds, numbered by Ornatrix: strand after strand, every point counted.
class OrnaHair : public GeomObject {
  public:
    int getStrandCount(int) const { return static_cast<int>(strands_.size()); }
    int getTotalPointCount(int) const { return static_cast<int>(points_.size() / 3); }
    int getStrandPointCount(int strand, int) const {
        return valid(strand) ? static_cast<int>(strands_[std::size_t(strand)].points.size()) : 0;
    }
    const float* getPoint(int index, int) const {
        return index >= 0 && index < getTotalPointCount(0) ? &points_[std::size_t(index) * 3]
                                                           : nullptr;
    }
    void getStrandTransform(Matrix3& out, int strand, int) const {
        out = valid(strand) ? strands_[std::size_t(strand)].transform : Matrix3();
    }
    void getPointUVW(Point3& out, int strand, int point, int) const {
        out = valid(strand) && point >= 0 &&
                      point < static_cast<int>(strands_[std::size_t(strand)].uvws.size())
                  ? strands_[std::size_t(strand)].uvws[std::size_t(point)]
                  : Point3();
    }

    // Replaces the strands (and the distribution data that names their faces).
    void setStrands(std::vector<OrnaStrand> strands, const Mesh* distributionMesh = nullptr) {
        strands_ = std::move(strands);
        points_.clear();
        items_.clear();
        roots_.clear();
        for (const OrnaStrand& s : strands_) {
            for (const Point3& p : s.points)
                points_.insert(points_.end(), {p.x, p.y, p.z});
            items_.push_back({0, 0, 0, s.face, 0});
            roots_.push_back({0, s.face, 0, 0});
        }
        distributionMesh_ = distributionMesh ? *distributionMesh : Mesh();
        distribution.flags = distributionMesh ? ORNA_HAS_DISTRIBUTION_MESH : 0;
        distribution.mesh = distributionMesh ? &distributionMesh_ : nullptr;
        distribution.items = items_.empty() ? nullptr : items_.data();
    }
    const std::vector<OrnaStrand>& strands() const { return strands_; }

    float width = 1.0f;
    Texmap* widthTexmap = nullptr;
    OrnaCurveDiagramData* widthCurve = nullptr;
    OrnaDistributionData distribution;

  protected:
    bool valid(int strand) const {
        return strand >= 0 && strand < static_cast<int>(strands_.size());
    }
    std::vector<OrnaStrand> strands_;
    std::vector<float> points_;
    std::vector<OrnaStrandItem> items_;
    std::vector<OrnaRootRecord> roots_;
    Mesh distributionMesh_;
};
