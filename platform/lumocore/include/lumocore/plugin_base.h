// The plug-in mechanism of the shading objects: a plug-in owns a list of interface facets and
// answers lookups by numeric id, so the renderer can ask any shading object for more.
#pragma once

#include "lumocore/shade_interfaces.h"

class PluginBase : public virtual LumoUtils::RenderPlugin {
  public:
    PluginBase() = default;
    // Releases every owned facet once, newest last; the others are not touched.
    ~PluginBase() override;
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    // The facet added last with that id; null when none.
    PluginInterface* getInterface(int id) override;
    virtual void releaseInterface(PluginInterface* facet);
    // 1, or 0 when the facet is null or its record cannot be allocated.
    virtual int addInterface(PluginInterface* facet, int owned);
    // Forgets the facet without releasing it; 1 when it was listed, else 0.
    virtual int removeInterface(PluginInterface* facet);

  private:
    struct Record {
        PluginInterface* facet;
        int owned;
        Record* next;
    };
    Record* head_ = nullptr;
};
