// The bake material's target faces laid out in texture space, and the ray it casts through
// them to find the target point with given texture coordinates. A corner (u, v) of the channel
// becomes (1024 u, 1024 v, w), w 0 for a face laid out counter-clockwise and -1.28 for a
// mirrored one, so a ray along +w meets the mirrored face first where both cover a point.
#pragma once

#include <host/mesh.h>
#include <sd_tree.h>
#include <tex_face.h>

namespace LumoUtils {

using TexFaceTree = SDTree<TexFace, 20000, 20000>;

constexpr float kTextureSpaceScale = 1024.0f;
constexpr float kMirroredFaceDepth = -1.28f;

// Empties `tree` and fills it with the faces of `mesh` on texture channel `channel` (channel 1
// falls back to the mesh's default texture arrays), leaving out faces that are degenerate in
// texture space or in space; then builds it. False, with the tree empty, when the mesh has no
// texture coordinates on the channel.
bool buildTextureSpaceTree(const Mesh& mesh, int channel, TexFaceTree& tree);

struct TextureSpaceHit {
    const TexFace* face = nullptr;  // null: no face covers the point
    Point3 bary;                    // weights of the face's corners 0, 1, 2
};

// The face whose texture triangle covers (u, v), nearest along +w.
TextureSpaceHit castTextureSpaceRay(const TexFaceTree& tree, float u, float v);

}  // namespace LumoUtils
