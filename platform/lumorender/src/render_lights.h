// The lights of one render: each light node's renderer light, found on the descriptor its
// light object creates (updated every frame, deleted after the render) or made by the
// renderer for the host's own lights, with the nodes its exclusion list keeps from its light
// and its shadow.
#pragma once

#include <memory>
#include <vector>

#include "host/light_desc.h"
#include "host/render_context.h"
#include "lumorender/render_light.h"

class INode;

namespace LumoUtils {

struct HitRecord;

class RenderLights {
  public:
    RenderLights() = default;
    RenderLights(const RenderLights&) = delete;
    RenderLights& operator=(const RenderLights&) = delete;
    ~RenderLights() { clear(); }

    // The node's light at t: its descriptor's renderer light, else the renderer's own for the
    // host's lights. False when the node holds no light the renderer can render.
    bool add(INode* node, TimeValue t, RenderGlobalContext& globals);
    // Once every node has its render id: the render ids each light's exclusion list names.
    void resolveExclusions();
    // Descriptors take their lights' state for the frame.
    void update(TimeValue t, const RendContext& rc, RenderGlobalContext& globals);
    // Deletes the descriptors (DeleteThis) and forgets the lights.
    void clear();

    int count() const { return int(entries_.size()); }
    LumoRenderLight* light(int i) const { return entries_[std::size_t(i)].light; }
    INode* node(int i) const { return entries_[std::size_t(i)].node; }
    // Whether light i reaches a surface of the render id, and whether that surface casts its
    // shadow.
    bool lights(int i, int renderID) const;
    bool castsShadow(const LumoRenderLight* light, const HitRecord& hit) const;

  private:
    struct Entry {
        INode* node = nullptr;
        LumoRenderLight* light = nullptr;
        ObjLightDesc* desc = nullptr;          // deleted by DeleteThis after the render
        std::unique_ptr<LumoRenderLight> own;  // the renderer's light for a host light
        std::vector<int> listed;               // render ids of the exclusion list, sorted
        bool include = false;                  // the list names the only nodes it lights
        bool shadows = false;                  // the list also decides shadow casting
    };
    bool listedIn(const Entry& e, int renderID) const;
    std::vector<Entry> entries_;
};

}  // namespace LumoUtils
