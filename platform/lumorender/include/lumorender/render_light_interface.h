// The renderer plug-in's base of lights made for it: a host light with an include/exclude list
// of nodes and the scripting interface that reads and sets it.
#pragma once

#include "host/classdesc.h"
#include "host/exclusion.h"
#include "host/fpinterface.h"
#include "host/lights.h"

namespace LumoUtils {

// The scripting interface of the lights' lists.
constexpr Interface_ID LUMO_LIGHT_LIST_INTERFACE(0x013f63de, 0x4e1e7d3b);

class LumoRenderLightInterface : public GenLight, public FPMixinInterface {
  public:
    explicit LumoRenderLightInterface(ClassDesc& cd);
    ~LumoRenderLightInterface() override;

    // The descriptor of the six list functions, published by the renderer plug-in.
    FPInterfaceDesc* GetDesc() override;
    using GenLight::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override { return GenLight::GetInterface(id); }
    Interface_ID GetID() override { return LUMO_LIGHT_LIST_INTERFACE; }

    // The list's nodes when it is of the asked kind (0 exclude, 1 include), else none; the
    // caller owns the table.
    INodeTab* msGetExcludeList(int which);
    // Makes the list the table's nodes, of the given kind.
    void msSetExcludeList(const INodeTab& nodes, int which);
    // 1 when the list includes, 0 when it excludes.
    int msGetIncludeExcludeType();
    void msSetIncludeExcludeType(int include);

    ExclList exclList;

  protected:
    ClassDesc& classDesc_;
};

}  // namespace LumoUtils
