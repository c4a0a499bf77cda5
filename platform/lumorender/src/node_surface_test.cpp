// What the hits on a host mesh tell maps: the node behind them, its render id through the
// default shade-data facet, and what its material lets through for a transparency query.
#include <gtest/gtest.h>

#include "host/interface.h"
#include "host/triobject.h"
#include "lumocore/core.h"
#include "node_surface.h"

namespace LumoUtils {
namespace {

TriObject* makeTriangle() {
    auto* tri = new TriObject;
    Mesh& m = tri->GetMesh();
    m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.setNumFaces(1);
    m.faces[0].setVerts(0, 1, 2);
    return tri;
}

// Half of the light passes; shading paints it red.
class HalfClearShader : public SurfaceShader {
  public:
    void shade(LumoContext& ctx) override { ctx.resultColor = Color(1, 0, 0); }
    Color transparency(LumoContext&) override { return Color(0.5f, 0.5f, 0.5f); }
};

TEST(NodeSurface, HitsAnswerTheirNodeItsRenderIdAndTheMaterialsTransparency) {
    Interface* ip = GetCOREInterface();
    INode* node = ip->CreateObjectNode(makeTriangle());
    node->SetRenderID(0x12345);
    NodeSurface surface(node, nullptr);
    ASSERT_TRUE(surface.update(0));

    LumoCore core;
    HalfClearShader shader;
    core.setSurfaceShader(&shader);
    LumoContext& ctx = core.rootContext(0);
    HitRecord hit;
    hit.nodeInfo = &surface.nodeInfo();
    hit.shadeData = &surface;
    hit.shadeable = surface.getShadeable(ctx.ray, hit, 0);
    EXPECT_EQ(ctx.Node(), nullptr) << "no hit yet";
    ctx.takeHit(1, hit);
    EXPECT_EQ(ctx.Node(), node);

    auto* facet =
        static_cast<DefaultLumoShadeData*>(ctx.shadeData->getInterface(kDefaultLumoShadeDataID));
    ASSERT_NE(facet, nullptr);
    EXPECT_EQ(facet->getPrimaryInstanceValue(ctx), 0x12345);
    EXPECT_EQ(ctx.shadeData->getInterface(12), nullptr);

    ctx.rayFlags = kRayTransparency;
    ctx.shadeable->shade(ctx);
    EXPECT_EQ(ctx.resultTransparency, Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(ctx.resultColor, Color());
    ctx.rayFlags = kRayCamera;
    ctx.shadeable->shade(ctx);
    EXPECT_EQ(ctx.resultColor, Color(1, 0, 0));
    EXPECT_EQ(surface.getShadeable(ctx.ray, hit, 0), hit.shadeable) << "one per node";
    ip->DeleteNode(node);
}

}  // namespace
}  // namespace LumoUtils
