// Scene objects: what a node shows after its pipeline is evaluated.
#pragma once

#include "host/box3.h"
#include "host/ref.h"

class Object;
class INode;
class Mesh;
class ViewExp;
class CreateMouseCallBack;
struct IPoint2;

// The result of evaluating a node's object at a time: the object, and a transform the object
// puts before its node's (a camera's lens shift seen as a tilt); none means the identity.
// The host's views through a node apply it (host::viewTM).
struct ObjectState {
    Object* obj = nullptr;
    ObjectState() = default;
    explicit ObjectState(Object* o) : obj(o) {}
    // Keeps a copy of `tm` (null: none) valid over `valid`.
    void SetTM(const Matrix3* tm, Interval valid) {
        hasTM_ = tm != nullptr;
        tm_ = tm ? *tm : Matrix3();
        tmValid_ = valid;
    }
    const Matrix3* GetTM() const { return hasTM_ ? &tm_ : nullptr; }
    BOOL TMIsIdentity() const { return hasTM_ ? FALSE : TRUE; }
    Interval tmValid() const { return tmValid_; }

  private:
    bool hasTM_ = false;
    Matrix3 tm_;
    Interval tmValid_ = FOREVER;
};

// Extended-display flags.
constexpr int EXT_DISP_NONE = 0;
constexpr int EXT_DISP_SELECTED = 0x1;
constexpr int EXT_DISP_TARGET_SELECTED = 0x2;
constexpr int EXT_DISP_LOOKAT_SELECTED = 0x4;
constexpr int EXT_DISP_ONLY_SELECTED = 0x8;
constexpr int EXT_DISP_DRAGGING = 0x10;
constexpr int EXT_DISP_ZOOM_EXT = 0x20;  // the box is for zooming to the objects' extents

class Object : public ReferenceTarget {
  public:
    virtual ObjectState Eval(TimeValue t) = 0;
    virtual Interval ObjectValidity(TimeValue) { return FOREVER; }
    virtual int CanConvertToType(Class_ID) { return 0; }
    // Particle systems answer TRUE; their particles are read through their own interfaces.
    virtual BOOL IsParticleSystem() { return FALSE; }
    virtual Object* ConvertToType(TimeValue, Class_ID) { return nullptr; }
    virtual void InitNodeName(MSTR& name) { name = "Object"; }
    // The object at the bottom of a modifier stack; an object that is no stack is its own.
    virtual Object* FindBaseObject() { return this; }
    virtual CreateMouseCallBack* GetCreateMouseCallBack() { return nullptr; }
    virtual int DoOwnSelectHilite() { return 0; }
    // Draws the object into the viewport's graphics window; and, for a hit test, answers
    // nonzero when the drawing comes near the point on the screen.
    virtual int Display(TimeValue, INode*, ViewExp*, int /*flags*/) { return 0; }
    virtual int HitTest(TimeValue, INode*, int /*type*/, int /*crossing*/, int /*flags*/, IPoint2*,
                        ViewExp*) {
        return 0;
    }
    virtual void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box.Init(); }
    // What the views show of the object besides itself (EXT_DISP_...), set before boxes are
    // asked for.
    virtual void SetExtendedDisplay(int /*flags*/) {}
    virtual void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box);
    // The object's box, transformed by `tm` when one is given.
    virtual void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE);
};

class GeomObject : public Object {
  public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // The mesh the renderer shows at t: the object's own (needDelete FALSE) or one made for
    // the caller to delete (needDelete TRUE). Null when the object has no mesh form.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete);
};
