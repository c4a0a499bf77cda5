// LumoRenderTexmapInterface: the texture base the dirt library exports. It carries the two
// node lists of the dirt texture (the objects that receive no effect, the objects whose hits
// count) and publishes them to scripting as "LumoDirt": each list reads as an exclude or an
// include list, and reading it in the other mode gives undefined.
#pragma once

#include <host/exclusion.h>
#include <host/fpinterface.h>
#include <host/texmap.h>

namespace LumoUtils {

constexpr Interface_ID kLumoDirtInterfaceID(0x09017bc9, 0x723d20ea);

// Function ids of the descriptor's property accessors.
enum LumoDirtFunction : FunctionID {
    dirt_get_exclude = 0,
    dirt_set_exclude = 1,
    dirt_get_include = 2,
    dirt_set_include = 3,
    dirt_get_affect_exclude = 4,
    dirt_set_affect_exclude = 5,
    dirt_get_affect_include = 6,
    dirt_set_affect_include = 7,
};

class __attribute__((visibility("default"))) LumoRenderTexmapInterface : public Texmap,
                                                                         public FPMixinInterface {
  public:
    // Adds the "LumoDirt" descriptor to the class descriptor the first time an object of the
    // class is made.
    explicit LumoRenderTexmapInterface(ClassDesc& cd);

    void GetClassName(MSTR& name) override { name = "Texture"; }
    using Texmap::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    // The mean of the colour's channels.
    float EvalMono(ShadeContext& sc) override;

    // A new node table (the caller's) of the list's nodes; null when the list is in the other
    // mode than `include` asks.
    INodeTab* msGetList(ExclList& list, int include);
    // The list becomes the table's nodes in the asked mode; 0 for a null table.
    int msSetList(ExclList& list, INodeTab* nodes, int include);
    FPInterfaceDesc* GetDesc() override;

    ExclList exclusionList;     // "Exclude...": objects that receive no effect
    ExclList resultAffectList;  // "Result affect...": objects whose hits count

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The descriptor, owned by the dirt class descriptor `cd` (made on first use).
FPInterfaceDesc* lumoDirtInterfaceDesc(ClassDesc* cd);

}  // namespace LumoUtils
