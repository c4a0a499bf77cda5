// What a renderer tells the lights and objects it renders: the per-render context (the global
// light level) and the global context (the renderer itself and the scene's tone operator).
#pragma once

#include "host/point3.h"
#include "host/time.h"

class IRenderElement;
class Renderer;
class ToneOperator;

class RendContext {
  public:
    virtual ~RendContext() = default;
    // A factor on every light's colour.
    virtual Color GlobalLightLevel() const { return globalLightLevel; }
    Color globalLightLevel{1, 1, 1};
};

class RenderGlobalContext {
  public:
    virtual ~RenderGlobalContext() = default;
    // The render elements of the render in progress; a renderer with elements answers them.
    virtual int NRenderElements() { return 0; }
    virtual IRenderElement* GetRenderElement(int) { return nullptr; }

    Renderer* renderer = nullptr;     // not owned
    ToneOperator* pToneOp = nullptr;  // not owned; null when the scene has none
    TimeValue time = 0;
    int devWidth = 0, devHeight = 0;
};
