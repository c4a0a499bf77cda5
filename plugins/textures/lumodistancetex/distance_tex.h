// LumoDistanceTex: colours a point by its distance to the surfaces of chosen objects: the near
// colour at the surfaces, the far colour at `distance` and beyond, a blend between; points
// inside the closed surfaces (behind the nearest face) and outside them may take colours of
// their own. Every colour can be mixed with a map, and a map scales the distance. Particle Flow
// systems in the list count by their particles.
#pragma once

#include <atomic>
#include <mutex>

#include <sd_tree.h>
#include <simple_static_triangle.h>
#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>

constexpr Class_ID LUMODISTANCETEX_CLASS_ID(0x0b9e201e, 0x16a87d9b);

enum DistanceParam : ParamID {
    dist_far_color = 0,
    dist_texmap_far = 1,
    dist_texmap_far_on = 2,
    dist_texmap_far_multiplier = 3,
    dist_distance = 4,
    dist_near_color = 5,
    dist_texmap_near = 6,
    dist_texmap_near_on = 7,
    dist_texmap_near_multiplier = 8,
    dist_inside_color = 9,
    dist_texmap_inside = 10,
    dist_texmap_inside_on = 11,
    dist_texmap_inside_multiplier = 12,
    dist_objects = 13,
    dist_texmap_distance = 14,
    dist_texmap_distance_on = 15,
    dist_texmap_distance_multiplier = 16,
    dist_inside_solid = 17,
    dist_outside_solid = 18,
    dist_outside_color = 19,
    dist_texmap_outside = 20,
    dist_texmap_outside_on = 21,
    dist_texmap_outside_multiplier = 22,
    dist_inside_separate = 23,
    dist_outside_separate = 24,
};
enum DistanceMap : MapID { dist_map_parameters = 0, dist_map_objects = 1, dist_map_textures = 2 };

class LumoDistanceTexClassDesc : public LumoUtils::SkeletonClassDesc {
  public:
    LumoDistanceTexClassDesc();
};
LumoDistanceTexClassDesc* GetLumoDistanceTexDesc();

class LumoDistanceTex : public LumoUtils::SkeletonTexture {
  public:
    using FaceTree = LumoUtils::SDTree<LumoUtils::SimpleStaticTriangle, 20000, 20000>;

    LumoDistanceTex();

    MSTR SubAnimName(int) override { return "LumoDistanceTex Parameters"; }
    IOResult Save(ISave* isave) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    void Update(TimeValue t, Interval& valid) override;
    AColor EvalColor(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override;
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;

    int NumSubTexmaps() override { return 5; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* map) override;
    int SubTexmapOn(int i) override;
    MSTR GetSubTexmapSlotName(int i) override;

    // Enables the rollouts' inside and outside controls by the separate switches.
    void applyEnableRules();
    int numFaces() { return faceTree.faces().count(); }

  private:
    struct Slot {
        Texmap* map = nullptr;
        bool on = false;
        float strength = 0;
        Color color;
    };
    void cacheSubMaps(TimeValue t);
    void addMeshFaces(const Mesh& mesh, const Matrix3& tm);
    void addTriangle(const Point3& v0, const Point3& v1, const Point3& v2, int faceNumber);
    // Particle Flow groups whose particles belong to `node`'s system add one tiny
    // tetrahedron per particle.
    void addParticles(INode* node);
    void buildTree();
    void evalDistance(ShadeContext& sc, Color* color, Point3* perturb);
    Color slotColor(const Slot& s, ShadeContext& sc) const;
    Point3 slotPerturb(const Slot& s, ShadeContext& sc) const;

    Slot far_, near_, inside_, outside_, distanceSlot_;
    bool insideSolid = false, outsideSolid = false, insideSeparate = true, outsideSeparate = false;
    FaceTree faceTree;
    std::atomic<bool> treeBuilt = false;
    bool hasParticles = false;
    std::mutex treeLock;
    float distance = 10;
};
