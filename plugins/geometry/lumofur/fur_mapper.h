// The fur's hair mapper: the values of its seven maps at a hair root, with level of detail
// by distance from the camera on density and thickness.
#pragma once

#include <host/point3.h>

#include "fur_mesh_view.h"
#include "fur_params.h"
#include "hair_mapper.h"

class FurMapper : public LumoUtils::HairMapper {
  public:
    // Reads the maps and switches of `params` (already applied: a map switched off is null
    // there) on `mesh`. `camera` is the render-space point level of detail measures from.
    // The maps must have been updated for the frame; params and mesh must outlive the mapper.
    FurMapper(const FurParams& params, const FurMeshView& mesh, const Point3& camera)
        : params_(params), mesh_(mesh), camera_(camera) {}

    float getLengthMult(int face, const Point3& bary, const Point3& root,
                        const Point3& normal) const override;
    Point3 getBendDirection(int face, const Point3& bary, const Point3& root, const Point3& normal,
                            const Point3* corners) const override;
    Point3 getInitialDirection(int face, const Point3& bary, const Point3& root,
                               const Point3& normal, const Point3* corners) const override;
    float getBendMult(int face, const Point3& bary, const Point3& root,
                      const Point3& normal) const override;
    float getGravityMult(int face, const Point3& bary, const Point3& root,
                         const Point3& normal) const override;
    float getDensity(int face, const Point3& bary, const Point3& root,
                     const Point3& normal) const override;
    float getThicknessMult(int face, const Point3& bary, const Point3& root,
                           const Point3& normal) const override;

  private:
    float mono(Texmap* map, int face, const Point3& bary) const;
    Point3 direction(Texmap* map, int face, const Point3& bary, const Point3& normal,
                     const Point3* corners) const;
    // The root's distance from the camera when level of detail applies to it (on, and past
    // the start distance); -1 otherwise.
    float lodDistance(int face, const Point3& bary) const;

    const FurParams& params_;
    const FurMeshView& mesh_;
    Point3 camera_;
};

// The face's texture frame (U, V) of `channel` from its render-space corners, each axis
// normalised; false when the face has no coordinates there.
bool furTextureFrame(const FurMeshView& mesh, int face, int channel, const Point3* corners,
                     Point3& u, Point3& v);
