/*
 * Checks the facet list of PluginBase and the shading objects built on it. The early tests add
 * stack-allocated counting facets to a plug-in and read back lookups, removals and the releases
 * its destructor performs. The later ones define small concrete shading classes and ask the same
 * object for values both directly and through the facet getInterface returns; an impostor with the
 * same id in the list shows which one wins. The last test sends a hit through the core to its
 * shadeable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lumocore/core.h"
#include "shade_data.h"
#include "shade_instance.h"
#include "shadeable.h"
#include "surface_properties.h"

namespace LumoUtils {
namespace {

// A facet that counts how often it is released.
struct CountingFacet : PluginInterface {
    // The log is optional and not owned. Facets that share one vector append their ids to it, so
    // it shows the order of releases across facets, which the separate counters can't.
    explicit CountingFacet(int id_, std::vector<int>* log_ = nullptr) : id(id_), log(log_) {}
    int getInterfaceID() override { return id; }
    PluginBase* getPlugin() override { return nullptr; }
    // Records the call and destroys nothing, so a facet on the stack can be added as owned and
    // still be inspected after the plug-in is gone.
    void release() override {
        ++released;
        if (log)
            log->push_back(id);
    }
    int id;
    std::vector<int>* log;
    int released = 0;
};

// The list is searched from the newest record: adding a, c, b with ids 5, 6, 5 makes id 5 find b,
// while a stays hidden behind it. An id with no record gives null.
TEST(PluginBase, LookupByIdNewestFirst) {
    PluginBase plugin;
    CountingFacet a(5), b(5), c(6);
    EXPECT_EQ(plugin.getInterface(5), nullptr);
    ASSERT_EQ(plugin.addInterface(&a, 0), 1);
    ASSERT_EQ(plugin.addInterface(&c, 0), 1);
    ASSERT_EQ(plugin.addInterface(&b, 0), 1);
    EXPECT_EQ(plugin.getInterface(5), &b) << "the record added last wins";
    EXPECT_EQ(plugin.getInterface(6), &c);
    EXPECT_EQ(plugin.getInterface(7), nullptr);
    EXPECT_EQ(plugin.addInterface(nullptr, 1), 0);
}

// Removal gives the facet back to the caller: the plug-in releases it neither at that moment nor
// when it is destroyed at the end of the inner scope.
TEST(PluginBase, RemoveForgetsWithoutReleasing) {
    CountingFacet owned(5), other(6), stranger(7);
    {
        PluginBase plugin;
        plugin.addInterface(&owned, 1);
        plugin.addInterface(&other, 0);
        EXPECT_EQ(plugin.removeInterface(&stranger), 0);
        EXPECT_EQ(plugin.getInterface(5), &owned) << "a failed removal changes nothing";
        EXPECT_EQ(plugin.removeInterface(&owned), 1);
        EXPECT_EQ(owned.released, 0);
        EXPECT_EQ(plugin.getInterface(5), nullptr);
        EXPECT_EQ(plugin.removeInterface(&owned), 0);
        EXPECT_EQ(plugin.getInterface(6), &other);
    }
    EXPECT_EQ(owned.released, 0) << "a removed facet is not the plug-in's any more";
}

// The second argument of addInterface decides ownership: 1 has the destructor release the facet, 0
// leaves it alone. The records stand newest first as 4, 3, 2, 1, so releasing from the tail and
// passing over the borrowed 3 logs 1, 2, 4.
TEST(PluginBase, DestructionReleasesOwnedFacetsOnceFromTheTail) {
    std::vector<int> order;
    CountingFacet first(1, &order), second(2, &order), borrowed(3, &order), third(4, &order);
    {
        PluginBase plugin;
        plugin.addInterface(&first, 1);
        plugin.addInterface(&second, 1);
        plugin.addInterface(&borrowed, 0);
        plugin.addInterface(&third, 1);
    }
    EXPECT_EQ(first.released, 1);
    EXPECT_EQ(second.released, 1);
    EXPECT_EQ(third.released, 1);
    EXPECT_EQ(borrowed.released, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4})) << "the tail (oldest record) goes first";
}

// The facet keeps the inherited release, which asks getPlugin for the owner and passes itself to
// that owner's releaseInterface. One entry in handed after two releases shows that the first
// reached nobody.
TEST(PluginInterface, DefaultReleaseHandsTheFacetToItsPlugin) {
    struct Owner : PluginBase {
        void releaseInterface(PluginInterface* f) override { handed.push_back(f); }
        std::vector<PluginInterface*> handed;
    } owner;
    struct Facet : PluginInterface {
        int getInterfaceID() override { return 1; }
        PluginBase* getPlugin() override { return plugin; }
        PluginBase* plugin = nullptr;
    } facet;
    facet.release();  // no plug-in: nothing to tell
    facet.plugin = &owner;
    facet.release();
    ASSERT_EQ(owner.handed.size(), 1u);
    EXPECT_EQ(owner.handed[0], &facet);
    EXPECT_EQ(facet.getInterfaceName(), nullptr);
}

struct TestShadeInstance : ShadeInstance {
    // The normal queries return different axes, so an answer routed to the wrong method shows up.
    // The base point carries the requested space in z: space 1 gives (1, 0, 1).
    Point3 getBasePoint(LumoContext&, int space) override { return {1, 0, float(space)}; }
    Point3 getSmoothNormal(LumoContext&, int) override { return {0, 1, 0}; }
    Point3 getShadingNormal(LumoContext&, int) override { return {0, 0, 1}; }
    Point3 getGeomNormal(LumoContext&, int) override { return {1, 0, 0}; }
    Point3 getObjectHitPoint(LumoContext&) override { return {}; }
    Point3 renderToObjectVector(LumoContext&, const Point3& v) override { return v; }
    Point3 renderToObjectPoint(LumoContext&, const Point3& p) override { return p; }
    Point3 objectToRenderVector(LumoContext&, const Point3& v) override { return v; }
    Point3 objectToRenderPoint(LumoContext&, const Point3& p) override { return p; }
    Point3 getVelocity(LumoContext&) override { return {}; }
    DoublePoint3 getHitPoint(LumoContext&) override { return {0, 0, 0}; }
};

TEST(ShadeInstance, OwnFacetsTakePrecedenceOverTheList) {
    TestShadeInstance si;
    CountingFacet impostor(kDefaultLumoShadeInstanceID), extra(77);
    si.addInterface(&impostor, 0);
    si.addInterface(&extra, 0);
    PluginInterface* facet = si.getInterface(kDefaultLumoShadeInstanceID);
    // ShadeInstance holds more than one PluginInterface base, at different addresses, so the cast
    // has to name the facet that is expected.
    EXPECT_EQ(facet, static_cast<DefaultLumoShadeInstance*>(&si));
    EXPECT_EQ(facet->getInterfaceID(), int(0xffff0001u));
    EXPECT_EQ(facet->getPlugin(), static_cast<PluginBase*>(&si));
    PluginInterface* object = si.getInterface(2006012001);
    EXPECT_EQ(object, static_cast<ObjectShadeInstance*>(&si));
    EXPECT_EQ(object->getInterfaceID(), 2006012001);
    EXPECT_EQ(si.getInterface(77), &extra);
    EXPECT_EQ(si.getInterface(78), nullptr);
    // The renderer reaches the same normals through its own interface.
    LumoContext ctx;
    RenderShadeInstance& render = si;
    EXPECT_EQ(render.getSmoothNormal(ctx, 1), Point3(0, 1, 0));
    EXPECT_EQ(static_cast<DefaultLumoShadeInstance*>(facet)->getBasePoint(ctx, 1), Point3(1, 0, 1));
    EXPECT_EQ(render.getInterface(77), &extra);
}

// Shade data of a face whose corners have UVWs (0,0,0), (2,0,0), (0,4,0).
struct TestShadeData : DefaultShadeData {
    int getTexCoords(Point3 uvw[3], int channel, LumoContext&) override {
        if (channel != 1)
            return 0;
        uvw[0] = Point3(0, 0, 0);
        uvw[1] = Point3(2, 0, 0);
        uvw[2] = Point3(0, 4, 0);
        return 1;
    }
    int getPrimaryInstanceValue(LumoContext&) override { return 3; }
};

TEST(ShadeData, DefaultsAndFacet) {
    TestShadeData sd;
    LumoContext ctx;
    EXPECT_EQ(sd.getMtlID(ctx), 0);
    EXPECT_EQ(sd.getInstanceValue(ctx), 0);
    EXPECT_EQ(sd.getAuxValue(ctx), 0);
    EXPECT_EQ(sd.getUVWSupport(), 7);
    EXPECT_EQ(sd.hasTexCoords(), 1);
    CountingFacet impostor(kDefaultLumoShadeDataID);
    sd.addInterface(&impostor, 0);
    // The downcast holds because the shade data answers this id itself; the impostor in the list
    // is no DefaultLumoShadeData.
    auto* facet = static_cast<DefaultLumoShadeData*>(sd.getInterface(kDefaultLumoShadeDataID));
    EXPECT_EQ(facet, static_cast<DefaultLumoShadeData*>(&sd));
    EXPECT_EQ(facet->getPrimaryInstanceValue(ctx), 3);
    EXPECT_EQ(facet->getDefaultFlag(ctx), 1);
    EXPECT_EQ(facet->getAuxValue2(ctx), 0);
    EXPECT_EQ(facet->getSecondaryInstanceValue(ctx), 0);
    EXPECT_EQ(facet->getAuxValue3(ctx), 0);
}

TEST(ShadeData, UVWQueriesFromTheCornersAndTheBackSideNormal) {
    TestShadeData sd;
    LumoContext ctx;
    ctx.hit.bary = Point3(0.5f, 0.25f, 0.25f);
    ctx.hit.faceEdge1 = Point3(1, 0, 0);
    ctx.hit.faceEdge2 = Point3(0, 1, 0);
    ctx.shadingNormal = Point3(0, 0, 1);
    ctx.shadeData = &sd;
    // The barycentric weights 0.5, 0.25, 0.25 on the corners give U = 0.25 * 2 = 0.5 and V = 0.25
    // * 4 = 1.
    EXPECT_EQ(sd.getUVWcoords(ctx, 1), Point3(0.5f, 1.0f, 0));
    EXPECT_EQ(ctx.UVW(1), Point3(0.5f, 1.0f, 0)) << "the context asks its shade data";
    EXPECT_EQ(sd.getUVWcoords(ctx, 2), Point3());
    Point3 out[4];
    sd.getUVWbasesAndNormal(ctx, 1, out);
    // U grows 2 per unit of x, V 4 per unit of y.
    EXPECT_EQ(out[0], Point3(0.5f, 0, 0));
    EXPECT_EQ(out[1], Point3(0, 0.25f, 0));
    EXPECT_EQ(out[2], Point3(0, 0, 1));
    EXPECT_EQ(out[3], Point3(0, 0, 1));
    ctx.backSide = true;
    sd.getUVWbasesAndNormal(ctx, 1, out);
    EXPECT_EQ(out[3], Point3(0, 0, -1));
}

TEST(Shadeable, CoreShadesThroughTheHitsShadeable) {
    struct Paint : Shadeable {
        void shade(LumoContext& ctx) override { ctx.resultColor = Color(1, 0.5f, 0); }
    } paint;
    EXPECT_EQ(paint.getShadeFlags(), 0);
    LumoCore core;
    LumoContext& ctx = core.rootContext(0);
    ctx.shadeable = &paint;
    // The core calls the shadeable stored in the context, so the colour set by paint proves that
    // the call arrived.
    core.shadeHit(ctx);
    EXPECT_EQ(ctx.resultColor, Color(1, 0.5f, 0));
    SurfaceProperties props;
    EXPECT_EQ(props.getInterface(int(0xffff0003u)),
              static_cast<DefaultLumoSurfaceProperties*>(&props));
    EXPECT_EQ(props.getInterface(int(0xffff0003u))->getPlugin(), static_cast<PluginBase*>(&props));
}

}  // namespace
}  // namespace LumoUtils
