// The one renderer primitive a fur instance registers per frame (or per motion-blur interval):
// a box over all the fur that expands into one fur face per selected mesh face. It is also the
// hair generator and mapper its faces and strands call back, the allocator of their knot
// arrays, and it fills the hit record when a ray hits one of its hairs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <lumorender/mesh_info.h>

#include "critical_section.h"
#include "fur_face.h"
#include "fur_mapper.h"
#include "fur_mesh_view.h"
#include "fur_params.h"
#include "fur_params_generator.h"
#include "shade_instance.h"

namespace LumoUtils {

class LumoCore;
class LumoRenderInstance;
class FurShadeData;

// Fixed-size knot blocks carved from heap blocks of 1000 and recycled through a free list;
// everything goes back to the heap in one pass when the fur collapses.
class KnotArena {
  public:
    static constexpr int kElementsPerBlock = 1000;

    KnotArena();
    ~KnotArena();
    KnotArena(const KnotArena&) = delete;
    KnotArena& operator=(const KnotArena&) = delete;

    // Frees every block and sets the element size (0: the arena hands out nothing).
    void reset(int elementBytes);
    // One element, or null when the element size is 0 or no block can be had.
    void* allocate();
    void release(void* element);
    void freeAll();
    int blockCount() const;

  private:
    struct Block {
        Block* next;
        int used;
    };
    void freeBlocksLocked();

    Block* blocks_ = nullptr;
    int elementBytes_ = 0;
    void* free_ = nullptr;
    mutable CriticalSection lock_;
};

// Which faces of the mesh carry fur, and how many hairs each grows.
struct FurFaceRules {
    const FurParams& params;
    const Mesh& mesh;

    // The reference areas are used only when they describe this very mesh.
    bool useReferenceAreas() const;
    bool leftOut(int face) const;
    bool placed(int face) const;  // by placement; selection and material id
    int strandCount(int face, const Point3 corners[3]) const;
};

// The most hairs one fur grows in a frame: a fur past it would take hours to set up (every
// hair is generated once to box its faces), so it is refused instead.
inline constexpr std::int64_t kMaxFurHairs = 100'000'000;

// The parts both fur primitives share: the parameter snapshot, the ring tables, the mapper
// and the hair generator's answers from the snapshot.
template <class Box>
class FurPrimitiveBase : public FurParamsGenerator<FurGeneratorPrimitive<Box>> {
  public:
    using FurParamsGenerator<FurGeneratorPrimitive<Box>>::params;  // taken before the set-up
    LumoCore* core = nullptr;
    std::string nodeName;  // named in the log when the fur is refused

    // Bunches are not supported: the caller traces such rays one by one.
    void setIntersectionDataBunch(const RayBunch&, const BunchHits&, HitRecord*, const int*,
                                  int) const override;
    void* getExtraShadeObject(const RayRecord&, const HitRecord&, int) const override {
        return nullptr;
    }

    int getNumKnots() const override { return knots_; }
    void getSideTables(const float** first, const float** second) const override {
        *first = ringCos_;
        *second = ringSin_;
    }
    int generateStrand(int faceId, int hair, const Point3* corners, const Point3* normals,
                       Point3* knots, Point3* sideA, Point3* sideB) const override;
    Point3 getRootBarycentric(int faceId, int hair) const override;

    Point3* allocKnotBlock(int) override { return static_cast<Point3*>(arena_.allocate()); }
    void freeKnotBlock(Point3* block, int) override { arena_.release(block); }

    int canExpand() const override { return 1; }
    void getBBox(Box& out) const override { out = box_; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int split, float position, Box& left, Box& right) const override;
    RenderShadeable* getShadeable(const RayRecord&, const HitRecord&, int) const override {
        return shadeable_;
    }
    RenderSurfaceProperties* getSurfaceProperties(const RayRecord&, const HitRecord&,
                                                  int) const override {
        return surface_;
    }

    int firstFaceId() const { return firstFaceId_; }
    int registeredFaces() const { return registered_; }
    const FurMapper* mapper() const { return mapper_ ? &*mapper_ : nullptr; }

  protected:
    // Ring table, mapper over `roots` (the mesh the maps are read on), knot arena.
    void setupCommon(const StaticTransformedMesh* roots, int arraysPerKnot);
    // Whether every face the placement selects fits the core's geometry memory budget once
    // expanded, and the fur grows no more than kMaxFurHairs. A face that cannot fit would be
    // expanded and collapsed again for every ray that enters it, and a fur past the limit
    // would grind through its set-up for hours: the fur is then refused in the log and stays
    // without a box.
    bool facesFitBudget(const StaticTransformedMesh& roots, int arraysPerKnot,
                        std::size_t strandBytes);
    // The box of every face of `mesh`, whatever the placement, into boxes[face], from the face
    // `prepare(f, face)` makes with its box computed; faces on every render thread.
    template <class Face, class Prepare>
    void boxFaces(const Mesh& mesh, std::vector<Box>& boxes, Prepare prepare);
    // One face record per face of `mesh` the placement selects, made by `prepare(f, face)`
    // (false: the face cannot be made) and registered. Bytes added to the memory account.
    template <class Face, class Prepare>
    int expandFaces(DynamicPrimitiveServer& server, int thread, const Mesh* mesh,
                    std::unique_ptr<Face[]>& faces, Prepare prepare);
    // Unregisters the faces when a server is given, frees them and every knot block.
    template <class Face>
    void freeFaceRecords(DynamicPrimitiveServer* server, int thread,
                         std::unique_ptr<Face[]>& faces);
    // Bytes taken from the memory account.
    template <class Face>
    int collapseFaces(DynamicPrimitiveServer& server, int thread, std::unique_ptr<Face[]>& faces);
    // The parts of the hit record both primitives fill alike; the face of the hit hair, or
    // null when the ray hit no segment line of type Segment.
    template <class Segment, class Face>
    const Face* fillHairHit(const RayRecord& ray, HitRecord& hit, RenderShadeable* shadeable,
                            RenderShadeInstance* shadeInstance, RenderShadeData* shadeData,
                            RenderSurfaceProperties* surface) const;

    Box box_;
    RenderSurfaceProperties* surface_ = nullptr;
    RenderShadeable* shadeable_ = nullptr;
    KnotArena arena_;
    float ringCos_[4] = {};
    float ringSin_[4] = {};
    int registered_ = 0;
    int allocated_ = 0;
    int firstFaceId_ = -1;
    int knots_ = 0;
    // Each mesh face's first strand id, kept over collapses of this primitive so that a
    // face made anew names its hairs as before.
    std::vector<int> strandIds_;
    std::optional<SnapshotMeshView> rootView_;
    std::optional<FurMapper> mapper_;
};

class StaticFurPrimitive : public FurPrimitiveBase<StaticBox> {
  public:
    StaticFurPrimitive() = default;
    ~StaticFurPrimitive() override;

    // Keeps the snapshot and the instance's shading objects and computes the box over every
    // face's hairs.
    void setup(const StaticTransformedMesh* mesh, RenderShadeable* shadeable,
               RenderSurfaceProperties* surface, RenderShadeData* shadeData,
               RenderShadeInstance* shadeInstance);

    int getMemoryUsage() const override { return int(sizeof(*this)); }
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;
    void setIntersectionData(const RayRecord& ray, HitRecord& hit, int thread) const override;

    RenderShadeInstance* getShadeInstance(const RayRecord&, const HitRecord&, int) const override {
        return shadeInstance_;
    }
    RenderShadeData* getShadeData(const RayRecord&, const HitRecord&, int) const override {
        return shadeData_;
    }

    const StaticFurFace* faces() const { return faces_.get(); }

  private:
    bool prepareFace(int f, StaticFurFace& face, bool useKnownBox);
    void freeFaces(DynamicPrimitiveServer* server, int thread);

    const StaticTransformedMesh* mesh_ = nullptr;
    RenderShadeData* shadeData_ = nullptr;
    RenderShadeInstance* shadeInstance_ = nullptr;
    std::unique_ptr<StaticFurFace[]> faces_;
    std::vector<StaticBox> faceBoxes_;  // found at set-up; spares the expansion the box pass
};

// The motion-blurred fur of one interval of the shutter. It is its own shade instance: hits
// blend the two snapshots of its interval at the ray's time.
class MovingFurPrimitive : public FurPrimitiveBase<MovingBox>, public ShadeInstance {
  public:
    MovingFurPrimitive();
    ~MovingFurPrimitive() override;

    void setup(LumoRenderInstance* instance, const StaticTransformedMesh* start,
               const StaticTransformedMesh* end, float intervalStart, float intervalEnd,
               RenderShadeable* shadeable, RenderSurfaceProperties* surface,
               const StaticTransformedMesh* firstSample);

    int getMemoryUsage() const override { return int(sizeof(*this)); }
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;
    void setIntersectionData(const RayRecord& ray, HitRecord& hit, int thread) const override;

    RenderShadeInstance* getShadeInstance(const RayRecord&, const HitRecord&, int) const override {
        return const_cast<MovingFurPrimitive*>(this);
    }
    RenderShadeData* getShadeData(const RayRecord&, const HitRecord&, int) const override;

    // The shade-instance facets: points and vectors blended between the interval's snapshots.
    Point3 getBasePoint(LumoContext& ctx, int space) override;
    Point3 getSmoothNormal(LumoContext& ctx, int space) override;
    Point3 getShadingNormal(LumoContext& ctx, int space) override;
    Point3 getGeomNormal(LumoContext& ctx, int space) override;
    Point3 getObjectHitPoint(LumoContext& ctx) override;
    Point3 renderToObjectVector(LumoContext& ctx, const Point3& v) override;
    Point3 renderToObjectPoint(LumoContext& ctx, const Point3& p) override;
    Point3 objectToRenderVector(LumoContext& ctx, const Point3& v) override;
    Point3 objectToRenderPoint(LumoContext& ctx, const Point3& p) override;
    Point3 getVelocity(LumoContext& ctx) override;
    DoublePoint3 getHitPoint(LumoContext& ctx) override;

    // The renderer's normal queries of the primitive interface, not the shading facets.
    using FurPrimitiveBase<MovingBox>::getGeomNormal;
    using FurPrimitiveBase<MovingBox>::getSmoothNormal;

    float intervalStart() const { return t0_; }
    float intervalEnd() const { return t1_; }
    const StaticTransformedMesh* firstSample() const { return first_; }
    LumoRenderInstance* instance() const { return instance_; }
    const MovingFurFace* faces() const { return faces_.get(); }
    // The shade data of this interval's hits (owned).
    std::unique_ptr<FurShadeData> shadeData;

  private:
    bool prepareFace(int f, MovingFurFace& face, bool useKnownBox);
    void freeFaces(DynamicPrimitiveServer* server, int thread);
    float blend(const LumoContext& ctx) const;
    Point3 shadingVector(LumoContext& ctx, const Point3& v, int space);

    LumoRenderInstance* instance_ = nullptr;
    const StaticTransformedMesh* start_ = nullptr;
    const StaticTransformedMesh* end_ = nullptr;
    const StaticTransformedMesh* first_ = nullptr;
    std::unique_ptr<MovingFurFace[]> faces_;
    std::vector<MovingBox> faceBoxes_;
    float t0_ = 0, t1_ = 1;
};

}  // namespace LumoUtils
