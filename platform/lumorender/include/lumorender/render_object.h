// The renderer's geometry interface. A host object that renders itself answers
// GetInterface(LUMO_RENDER_OBJECT_INTERFACE) with its LumoRenderObject part; the renderer then
// makes one LumoRenderInstance per scene node that shows the object and drives both through a
// render: init, newRenderInstance per node, renderBegin, then per frame frameBegin,
// compileGeometry and frameEnd, then renderEnd and deleteRenderInstance.
#pragma once

#include "host/object.h"
#include "host/render_instance.h"
#include "lumocore/node_info.h"

namespace LumoUtils {

class LumoCore;
class LumoContext;
class LumoRenderInstance;
class RenderSurfaceProperties;

constexpr ULONG LUMO_RENDER_OBJECT_INTERFACE = 0x20122002;

class LumoRenderObject {
  public:
    LumoRenderObject();
    virtual ~LumoRenderObject();

    // Overrides call the base first. init answers nonzero on success.
    virtual int init(const ObjectState& os, INode* node, LumoCore* core);
    virtual void renderBegin(TimeValue t, LumoCore* core);
    virtual void renderEnd(LumoCore* core);
    virtual void frameBegin(TimeValue t, LumoCore* core);
    virtual void frameEnd(LumoCore* core);
    // Geometry samples of the frame: the frame's setting with motion blur (2 by default: the
    // shutter's ends), else 1.
    virtual int getNumGeometrySamples(LumoCore* core, int reserved = 0);

    // The node's instance; `renderID` is passed on to LumoRenderInstance::init. Objects make
    // a moving instance when the core's frame data has motion blur on.
    virtual LumoRenderInstance* newRenderInstance(INode* node, LumoCore* core, int renderID) = 0;
    virtual void deleteRenderInstance(LumoRenderInstance* instance);

    // What init and the last renderBegin / frameBegin saw.
    Object* object = nullptr;
    INode* firstNode = nullptr;
    TimeValue renderTime = 0;
    TimeValue frameTime = 0;
};

class LumoRenderInstance : public RenderInstance {
  public:
    LumoRenderInstance();
    ~LumoRenderInstance() override;

    // Overrides call the base first. init answers nonzero on success.
    virtual int init(LumoRenderObject* renderObject, INode* node, LumoCore* core, int renderID);
    virtual void renderBegin(TimeValue t, LumoCore* core);
    virtual void frameBegin(TimeValue t, LumoCore* core);
    // Registers the frame's primitives with the core; answers what it registered.
    virtual int compileGeometry(LumoCore* core);
    virtual void frameEnd(LumoCore* core);
    virtual void renderEnd(LumoCore* core);
    // The object's sample count, at least 2 for a moving instance.
    virtual int getNumGeometrySamples(LumoCore* core);
    virtual bool isMoving() const { return false; }

    // Shades the context's hit with the node's material, the way the renderer shades its own
    // surfaces. Callers set kContextFullShade in the context's flags first.
    void fullShade(LumoContext& ctx, int reserved = 0);

    LumoRenderObject* renderObject = nullptr;
    LumoCore* core = nullptr;
    int renderID = -1;
    TimeValue frameTime = 0;
    // The instance's surface properties (set by the deriving class, which owns them).
    RenderSurfaceProperties* surfaceProperties = nullptr;
    // The node's transform a little after the frame (for velocity channels) and an auxiliary
    // object-space transform, both owned by the deriving class's frameBegin.
    Matrix3 secondTM;
    Matrix3 auxTM;
    // The three instance values the shade data reports.
    int instanceValues[3] = {0, 0, 0};
    // What hits on the instance's primitives report of its node, taken by frameBegin.
    RenderNodeInfo nodeInfo;
};

}  // namespace LumoUtils
