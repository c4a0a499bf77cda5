// Render elements: host objects that ask the renderer for an extra output channel. They are
// special effects (SpecialFX) with a saved name and a few switches the renderer reads.
#pragma once

#include "host/ioapi.h"
#include "host/ref.h"

class IRendParams;
class ILoad;

// The chunk SpecialFX::Save writes the effect's name in.
constexpr unsigned short kSpecialFXNameChunk = 0x0001;

class SpecialFX : public ReferenceTarget {
  public:
    MSTR name;
    // The effect's own data: its name, in a chunk of its own.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
};

class SFXParamDlg {
  public:
    virtual ~SFXParamDlg() = default;
    virtual Class_ID ClassID() = 0;
    virtual void SetThing(ReferenceTarget* m) = 0;
    virtual ReferenceTarget* GetThing() = 0;
    virtual void SetTime(TimeValue) {}
    virtual void DeleteThis() = 0;
};

class IRenderElement : public SpecialFX {
  public:
    virtual void SetEnabled(BOOL on) = 0;
    virtual BOOL IsEnabled() const = 0;
    virtual void SetFilterEnabled(BOOL on) = 0;
    virtual BOOL IsFilterEnabled() const = 0;
    virtual BOOL BlendOnMultipass() const = 0;
    virtual BOOL AtmosphereApplied() const = 0;
    virtual BOOL ShadowsApplied() const = 0;
    virtual void SetElementName(const char* name) = 0;
    virtual const char* ElementName() const = 0;
    virtual SFXParamDlg* CreateParamDialog(IRendParams*) { return nullptr; }
};

class MaxRenderElement : public IRenderElement {
  public:
    SClass_ID SuperClassID() override { return RENDER_ELEMENT_CLASS_ID; }
};

namespace host {
// ILoad::RegisterPostLoadCallback and RunPostLoadCallbacks, for callers that hold a loader.
void RegisterPostLoadCallback(ILoad* iload, PostLoadCallback* cb);
void RunPostLoadCallbacks(ILoad* iload);
}  // namespace host
