// What a light hands a renderer: its state at a time (LightState), and a render-time
// descriptor per light node (ObjLightDesc) that the renderer updates every frame and asks for
// its own interfaces by two-part id.
#pragma once

#include "host/matrix3.h"
#include "host/point3.h"
#include "host/ref.h"

class INode;
class ExclList;
class ShadeContext;
class RendContext;
class RenderGlobalContext;

enum LightType { OMNI_LGT = 0, SPOT_LGT = 1, DIRECT_LGT = 2, AMBIENT_LGT = 3 };

struct LightState {
    LightType type = OMNI_LGT;
    Matrix3 tm;
    Color color;
    float intens = 0;
    float hotsize = 0, fallsize = 0;
    BOOL useNearAtten = FALSE;
    float nearAttenStart = 0, nearAttenEnd = 0;
    BOOL useAtten = FALSE;
    float attenStart = 0, attenEnd = 0;
    int shape = 0;
    float aspect = 1;
    BOOL overshoot = FALSE;
    BOOL shadow = FALSE;
    BOOL on = FALSE;
    BOOL affectDiffuse = TRUE;
    BOOL affectSpecular = TRUE;
    BOOL ambientOnly = FALSE;
    DWORD extra = 0;
};

class ObjLightDesc : public InterfaceServer {
  public:
    explicit ObjLightDesc(INode* node) : inode(node) {}
    virtual void DeleteThis() { delete this; }
    // Takes the light's state at t (the node's light object's EvalLightState) and the node's
    // transforms; nonzero when the node holds a light.
    virtual int Update(TimeValue t, const RendContext& rc, RenderGlobalContext* rgc, BOOL shadows,
                       BOOL shadowGeomChanged);
    virtual int UpdateViewDepParams(const Matrix3& /*worldToCam*/) { return 1; }
    // The scanline renderer's lighting of a shading point: false when the light gives none.
    virtual BOOL Illuminate(ShadeContext&, Point3& /*normal*/, Color& /*color*/, Point3& /*dir*/,
                            float& /*dot_nl*/, float& /*diffuseCoef*/) {
        return FALSE;
    }
    virtual ExclList* GetExclList() { return nullptr; }

    INode* inode;
    LightState ls;
    Matrix3 lightToWorld;
    Matrix3 worldToLight;
    BOOL affectDiffuse = TRUE;
    BOOL affectSpecular = TRUE;
    BOOL ambientOnly = FALSE;
    float uniformScale = 1;  // the transform's scale, for lights that scale with their node
};
