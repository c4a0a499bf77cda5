// What the render-time descriptors of the suite's lights share: the host descriptor with the
// renderer's light (its channels) as a second base, found by the renderer's id, and the
// answers that are the same for every light.
#pragma once

#include <host/light_desc.h>
#include <lumorender/render_light.h>

#include "light_base.h"

namespace LumoUtils {

class LumoLightDescBase : public ObjLightDesc, public LumoRenderLightWithChannels {
  public:
    LumoLightDescBase(INode* node, LumoLightBase* light) : ObjLightDesc(node), light_(light) {}

    // The renderer's light for its id pair; every other id as the host answers it.
    BaseInterface* GetInterface(Interface_ID id) override {
        if (id == LUMO_RENDER_LIGHT_INTERFACE)
            return static_cast<LumoRenderLightWithChannels*>(this);
        return ObjLightDesc::GetInterface(id);
    }
    void DeleteThis() override { delete this; }
    int UpdateViewDepParams(const Matrix3&) override { return 1; }
    ExclList* GetExclList() override { return light_ ? &light_->exclList : nullptr; }

    void reserved1() override {}
    void reserved2() override {}
    int reserved3() override { return 0; }

  private:
    LumoLightBase* light_;
};

}  // namespace LumoUtils
