// Views of the shaded object's polygons for Ptex lookups. A Ptex file holds one texture per
// face of the base model; the renderer hits the triangles of the render mesh. A view tells a
// render triangle's polygon, a polygon's corners and the Ptex face id of its first sub-face.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <host/mesh.h>
#include <host/polyobj.h>

namespace LumoUtils {

// What a lookup keeps of a render triangle: no face of the texture; a face found per point (an
// n-gon's corner sub-faces); or one fixed face, with its origin and the face coordinates as
// linear functions of the offset from it: u = uOffset + uAxis . (p - origin), v likewise (the
// dual basis of the face's edges, turned to the quad's starting corner m). A footprint's
// offsets take the axes alone.
struct TriangleFrame {
    enum Kind : std::uint8_t { None, PerPoint, Fixed };
    Kind kind = None;
    std::uint8_t m = 0;
    int faceId = -1;
    Point3 origin, uAxis, vAxis;
    float uOffset = 0, vOffset = 0;
};

class OrigMeshInterface {
  public:
    virtual ~OrigMeshInterface() = default;
    // The polygon of a render triangle; -1 for a triangle no polygon owns.
    virtual int polygonOf(int triangle) const = 0;
    virtual void setUp(bool reverse) = 0;
    virtual Point3 polygonCentre(int polygon) const = 0;
    virtual int firstFaceId(int polygon) const = 0;
    virtual int degree(int polygon) const = 0;
    virtual Point3 corner(int polygon, int c) const = 0;
    virtual int cornerVertex(int polygon, int c) const = 0;
    // The render triangle's corner vertex, never reversed.
    virtual int triangleVertex(int triangle, int c) const = 0;

    int numPolygons = 0;
    int numTriangles = 0;
    bool reverse = false;
    // Empty until buildFrames fills it for a texture.
    std::vector<TriangleFrame> frames;
};

// Ptex files of triangle meshes: each render triangle is its own polygon and Ptex face.
class OrigTriMesh : public OrigMeshInterface {
  public:
    explicit OrigTriMesh(const Mesh& mesh) : mesh_(mesh) {}
    int polygonOf(int triangle) const override { return triangle; }
    void setUp(bool reverseOrder) override;
    Point3 polygonCentre(int polygon) const override;
    int firstFaceId(int polygon) const override { return polygon; }
    int degree(int) const override { return 3; }
    Point3 corner(int polygon, int c) const override;
    int cornerVertex(int polygon, int c) const override;
    int triangleVertex(int triangle, int c) const override;

  private:
    const Mesh& mesh_;
};

// Ptex files of quad meshes: a quad is one Ptex face, any other polygon one per corner.
class OrigPolyMesh : public OrigMeshInterface {
  public:
    OrigPolyMesh(const MNMesh& poly, const Mesh& mesh) : poly_(poly), mesh_(mesh) {}
    int polygonOf(int triangle) const override;
    void setUp(bool reverseOrder) override;
    Point3 polygonCentre(int polygon) const override;
    int firstFaceId(int polygon) const override;
    int degree(int polygon) const override;
    Point3 corner(int polygon, int c) const override;
    int cornerVertex(int polygon, int c) const override;
    int triangleVertex(int triangle, int c) const override;

  private:
    const MNMesh& poly_;
    const Mesh& mesh_;
    std::vector<int> firstId_;
    std::vector<int> polygonOfTriangle_;
    std::vector<Point3> centres_;
};

}  // namespace LumoUtils
