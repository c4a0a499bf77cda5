// The host's side of a renderer: the parameters a render is opened and run with, the
// renderer protocol (Open, Render, Close), and what a node keeps for a bake.
#pragma once

#include <vector>

#include "host/bitmap.h"
#include "host/interface.h"

class ViewExp;

constexpr int RENDTYPE_NORMAL = 0;
constexpr int RENDTYPE_BAKE_SEL = 7;  // bakes the selected nodes' lighting into their elements
constexpr int PROJ_PERSPECTIVE = 0;

struct ViewParams {
    Matrix3 prevAffineTM, affineTM;  // world to camera
    int projType = PROJ_PERSPECTIVE;
    float hither = 0, yon = 0, distance = 0, zoom = 0, fov = 0;
    float nearRange = 0, farRange = 0;
};

struct RendParams {
    int rendType = RENDTYPE_NORMAL;
    int width = 0, height = 0;
    TimeValue time = 0;
};

struct FrameRendParams {
    Color ambient;
    Color globalLightLevel;
    float frameDuration = 0, relSubFrameDuration = 0;
};

class DefaultLight;
class RendProgressCallback;

// A render element that a bake fills (super class 0x1151): its parameters, and the bitmap
// the renderer leaves in it.
constexpr SClass_ID BAKE_ELEMENT_CLASS_ID = 0x1151;
class MaxBakeElement : public ReferenceTarget {
  public:
    ~MaxBakeElement() override;
    SClass_ID SuperClassID() override { return BAKE_ELEMENT_CLASS_ID; }
    // Owned by the element from here on (the previous one is deleted).
    void SetRenderBitmap(Bitmap* map);
    Bitmap* GetRenderBitmap() { return bitmap_; }

  private:
    Bitmap* bitmap_ = nullptr;
};

constexpr Interface_ID NODE_BAKE_PROPERTIES_INTERFACE(0x3e5d0f38, 0x37e500ac);
// A node's bake settings: whether a bake fills it, and its elements, which the node keeps.
class INodeBakeProperties : public BaseInterface {
  public:
    Interface_ID GetID() override { return NODE_BAKE_PROPERTIES_INTERFACE; }
    virtual BOOL GetBakeEnabled() = 0;
    virtual void SetBakeEnabled(BOOL on) = 0;
    virtual int GetNBakeElements() = 0;
    virtual MaxBakeElement* GetBakeElement(int i) = 0;
    virtual BOOL AddBakeElement(MaxBakeElement* element) = 0;
};
