// Measuring the light on the meter's grid: a temporary plane on the grid is baked by a fresh
// Lumo renderer, three times with slightly tilted normals for the illuminance and its
// direction, and once more with the scene's lights off under an overcast sky for the
// daylight factor. Whatever path the measurement leaves by, the scene is as it was.
#include <cmath>
#include <cstdio>
#include <vector>

#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/lights.h>
#include <host/render.h>
#include <host/texmap.h>
#include <host/tone_operator.h>
#include <windows.h>

#include "light_meter.h"

namespace LumoLightMeter {

namespace {

// Carries data from the meter's parameter block through baked texels and back into the block's
// result arrays. measureLight runs in a fixed order: set up the plane, its bake elements and the
// renderer, bake the tilted passes, bake the daylight pass, then solve for directions from the
// texel sums kept per pass. Only the untilted pass supplies the illuminance values; the other two
// serve the directions. SceneChanges and Exposure record each change as it is made and undo it in
// their destructors, so a new early return needs no clean-up of its own.
constexpr Class_ID kLumoRendererClassID(0x73bab286, 0x77f8fd0c);
constexpr Class_ID kBakeMaterialClassID(0x37bf3f2f, 0x7034695c);
constexpr Class_ID kTotalLightingClassID(0x10054126, 0x71c716c7);
constexpr Class_ID kDirectLightingClassID(0x72235166, 0x2f165f0f);
constexpr Class_ID kSkyClassID(0x48480b4e, 0x62ff5a90);
// The sky's default horizontal illuminance, which the daylight factor is relative to.
constexpr float kSkyHorizontalIlluminance = 25000.0f;
// In radians, about 2.9 degrees: small enough that the three passes see nearly the same light, but
// not 0, which would make the normals equal and their matrix impossible to invert.
constexpr float kTilt = 0.05f;

template <class T>
T* create(SClass_ID sc, Class_ID id) {
    // A failed creation and an object of another type both come back as null, so callers have one
    // thing to test.
    return dynamic_cast<T*>(::CreateInstance(sc, id));
}

// Sets a parameter by internal name when the target has it; a missing one keeps its default.
template <class V>
void setByName(Animatable* target, const char* name, V value) {
    IParamBlock2* block = nullptr;
    ParamID id = -1;
    if (findParamByName(name, target, block, id) && id >= 0)
        block->SetValue(id, 0, value, 0);
}

// Everything the measurement changes in the scene, put back by restore() on every path.
struct SceneChanges {
    explicit SceneChanges(Interface* host) : ip(host) {}
    // A copy would undo the same changes twice and delete the plane, the bitmap and the renderer a
    // second time.
    SceneChanges(const SceneChanges&) = delete;
    SceneChanges& operator=(const SceneChanges&) = delete;
    Interface* ip;
    INode* selected = nullptr;
    INode* planeNode = nullptr;
    Bitmap* bitmap = nullptr;
    Renderer* renderer = nullptr;
    // Holds just the lights this measurement turned off; a light that was off beforehand isn't in
    // it and so stays off.
    std::vector<LightObject*> switchedOff;
    bool suspended = false;

    void lightsOn() {
        for (LightObject* light : switchedOff)
            light->SetUseLight(TRUE);
        // Emptying the list makes the destructor's later call do nothing after measureLight has
        // already switched the lights on.
        switchedOff.clear();
    }
    // Undoes whatever was recorded, skipping what an early return never reached. The plane goes
    // before the old selection returns, the redraw follows so that the viewports show the restored
    // scene, and the undo system resumes last so that none of this is recorded.
    ~SceneChanges() {
        lightsOn();
        if (planeNode)
            ip->DeleteNode(planeNode, TRUE, FALSE);
        if (selected)
            ip->SelectNode(selected, 1);
        if (bitmap)
            TheManager->DelBitmap(bitmap);
        ip->RedrawViews(ip->GetTime(), 8);
        if (renderer)
            renderer->DeleteThis();
        if (suspended)
            theHold.Resume();
    }
};

void setPlaneNormals(RendPlane* plane, const Point3& n) {
    // The computed normals come first because building them afterwards would overwrite the tilted
    // ones. The vertices stay where they are; only the shading direction tilts.
    plane->mesh.buildNormals();
    for (int i = 0; i < plane->wsegs * plane->lsegs && i < plane->mesh.getNumVerts(); ++i)
        plane->mesh.setNormal(i, n);
}

// Inverts a row-major matrix in place as its transposed cofactors over the determinant. The
// products are taken in double because the normals are nearly parallel and the determinant is
// small: for a tilt of 0.05 it is sin² 0.05, about 0.0025. The matrix must not be singular.
void invert3x3(float m[9]) {
    double c[9];
    c[0] = double(m[4]) * m[8] - double(m[5]) * m[7];
    c[1] = double(m[2]) * m[7] - double(m[1]) * m[8];
    c[2] = double(m[1]) * m[5] - double(m[2]) * m[4];
    c[3] = double(m[5]) * m[6] - double(m[3]) * m[8];
    c[4] = double(m[0]) * m[8] - double(m[2]) * m[6];
    c[5] = double(m[2]) * m[3] - double(m[0]) * m[5];
    c[6] = double(m[3]) * m[7] - double(m[4]) * m[6];
    c[7] = double(m[1]) * m[6] - double(m[0]) * m[7];
    c[8] = double(m[0]) * m[4] - double(m[1]) * m[3];
    // The determinant: the cross product of rows 0 and 1 with row 2.
    const float det = float(c[2] * m[6] + c[5] * m[7] + c[8] * m[8]);
    // All cofactors are complete before m is overwritten, since each one reads several of its
    // elements.
    for (int i = 0; i < 9; ++i)
        m[i] = float(c[i]) / det;
}

// The scene's tone operator, switched off for the bakes (which read linear light) and put
// back as it was when the measurement leaves, by whatever path.
class Exposure {
  public:
    explicit Exposure(TimeValue t) : t_(t) {
        op_ = GetToneOperatorInterface() ? GetToneOperatorInterface()->GetToneOperator() : nullptr;
        if (!op_)
            return;
        // The unit and the active state are read before the operator is switched off, as both are
        // needed later.
        Interval valid = FOREVER;
        unit_ = op_->GetPhysicalUnit(t, valid);
        wasActive_ = op_->Active(t) != FALSE;
        op_->SetActive(false, t);
    }
    Exposure(const Exposure&) = delete;
    Exposure& operator=(const Exposure&) = delete;
    ~Exposure() { restore(); }
    void restore() {
        if (op_)
            op_->SetActive(wasActive_, t_);
        // Forgetting the operator lets the destructor run after an explicit restore() without
        // setting it again.
        op_ = nullptr;
    }
    // The physical value that renders as 1: the operator's unit, 1500 without one.
    float unit() const { return unit_; }

  private:
    TimeValue t_;
    ToneOperator* op_ = nullptr;
    float unit_ = 1500.0f;
    bool wasActive_ = false;
};

}  // namespace

// Reads the grid's size and segments from the block, bakes, and fills its result arrays. The
// checks before SceneChanges is built return with neither the scene nor the block touched.
void LightMeter::measureLight(INode* node) {
    Interface* ip = GetCOREInterface();
    // The measurement places its grid by the node: without one there is nothing to measure.
    if (!node || !pblock2) {
        std::fprintf(stderr, "LumoLightMeter: no node to measure through; nothing measured\n");
        return;
    }
    Renderer* current = ip->GetCurrentRenderer();
    // The current renderer is only checked by class; the bakes use a separate instance, so the
    // settings changed below don't reach the user's renderer.
    if (!current || current->ClassID() != kLumoRendererClassID) {
        MessageBoxA(nullptr, "No Lumo renderer found", "LumoLightMeter", MB_OK);
        return;
    }
    SceneChanges scene(ip);
    // Suspended before the first scene change, so that the temporary node and the switched lights
    // leave no undo entries.
    theHold.Suspend();
    scene.suspended = true;
    scene.renderer = create<Renderer>(RENDERER_CLASS_ID, kLumoRendererClassID);
    if (!scene.renderer) {
        std::fprintf(stderr, "LumoLightMeter: the Lumo renderer can't be created\n");
        return;
    }
    const TimeValue t = ip->GetTime();
    const int nx = pblock2->GetInt(kWSegs, 0), ny = pblock2->GetInt(kLSegs, 0);
    const int n = nx * ny;
    pblock2->SetValue(kNodeName, 0, node->GetName());

    auto* plane = create<RendPlane>(GEOMOBJECT_CLASS_ID, kRendPlaneClassID);
    if (!plane) {
        std::fprintf(stderr, "LumoLightMeter: the bake plane can't be created\n");
        return;
    }
    // nx points have nx - 1 gaps but nx texels, so the plane is widened until texel centres span
    // the meter's width: 3 points over 20 give a plane of 30 with texels 10 wide, whose centres
    // span 20.
    plane->width = pblock2->GetFloat(kWidth, t) * float(nx) / float(nx - 1);
    plane->length = pblock2->GetFloat(kLength, t) * float(ny) / float(ny - 1);
    plane->wsegs = nx;
    plane->lsegs = ny;
    // Read before the plane is selected below, which replaces the selection.
    scene.selected = ip->GetSelNode(0);
    scene.planeNode = ip->CreateObjectNode(plane);
    scene.planeNode->SetNodeTM(t, node->GetObjTMAfterWSM(t));
    if (auto* mtl = create<Mtl>(MATERIAL_CLASS_ID, kBakeMaterialClassID))
        scene.planeNode->SetMtl(mtl);
    scene.planeNode->SetVisibility(t, 0);
    // The bake type used below renders the selected nodes, so the plane has to be the selection.
    ip->SelectNode(scene.planeNode, 1);
    // Needs the size and segments set above, and must precede setPlaneNormals, which writes into
    // this mesh.
    plane->BuildMesh(t);
    auto* bake = static_cast<INodeBakeProperties*>(
        scene.planeNode->GetInterface(NODE_BAKE_PROPERTIES_INTERFACE));
    bake->SetBakeEnabled(TRUE);
    // The position matters: elementBitmap(0) is read as total light and elementBitmap(1) as
    // direct. Either may be null.
    MaxBakeElement* elements[2] = {
        create<MaxBakeElement>(BAKE_ELEMENT_CLASS_ID, kTotalLightingClassID),
        create<MaxBakeElement>(BAKE_ELEMENT_CLASS_ID, kDirectLightingClassID)};
    for (MaxBakeElement* e : elements)
        if (e) {
            if (IParamBlock2* pb = e->GetParamBlock(0))
                pb->SetValue(8, t, 0);
            bake->AddBakeElement(e);
        }
    BitmapInfo info;
    info.SetType(BMM_FLOAT_RGBA_32);
    info.SetWidth(nx);
    info.SetHeight(ny);
    info.SetFlags(MAP_HAS_ALPHA);
    info.SetCustomFlag(0);
    // Render is given this bitmap as its output, but the measured values are read from the bake
    // elements' own bitmaps.
    scene.bitmap = TheManager->Create(&info);

    setByName(scene.renderer, "imageSampler_type", 0);
    setByName(scene.renderer, "gi_on", 1);
    setByName(scene.renderer, "gi_primary_type", 2);
    setByName(scene.renderer, "gi_secondary_type", 2);
    setByName(scene.renderer, "dmcgi_subdivs", 100);
    setByName(scene.renderer, "dmcgi_depth", 50);

    FrameRendParams frame;
    frame.globalLightLevel = Color(1, 1, 1);
    frame.frameDuration = 1;
    frame.relSubFrameDuration = 1;
    ViewParams view;
    view.projType = PROJ_PERSPECTIVE;
    view.fov = 1.0f;
    view.nearRange = 0.1f;
    view.farRange = 1e6f;

    // Declared after scene and so destroyed before it: on an early exit the tone operator is back
    // before the viewports redraw.
    Exposure exposure(t);
    // Turns a sum of three channels into their mean times the unit: without an operator it is 500,
    // and a white texel, sum 3, gives 1500.
    const float scale = exposure.unit() / 3.0f;

    for (ParamID id : {kTotal, kTotalDir, kDirect, kDirectDir, kIndirect, kIndirectDir, kDaylight})
        pblock2->SetCount(id, n);
    // Indexed by kind (0 total, 1 direct, 2 indirect), pass and point. The zeros remain where a
    // row can't be read.
    std::vector<float> sum[3][3];
    for (auto& kind : sum)
        for (auto& pass : kind)
            pass.assign(std::size_t(n), 0.0f);
    std::vector<BMM_Color_fl> rowTotal(static_cast<std::size_t>(nx));
    std::vector<BMM_Color_fl> rowDirect(static_cast<std::size_t>(nx));

    RendParams params;
    ip->SetupRendParams(params, nullptr, RENDTYPE_BAKE_SEL);
    // The bake needs one texel a grid point, so the size is set after SetupRendParams has filled
    // in the parameters.
    params.width = nx;
    params.height = ny;
    // Unit vectors: the plane's own z axis, then z tilted toward x and toward y.
    const Point3 normals[3] = {
        {0, 0, 1}, {std::sin(kTilt), 0, std::cos(kTilt)}, {0, std::sin(kTilt), std::cos(kTilt)}};
    auto elementBitmap = [&](int k) {
        return elements[k] ? elements[k]->GetRenderBitmap() : nullptr;
    };
    for (int p = 0; p < 3; ++p) {
        setPlaneNormals(plane, normals[p]);
        scene.renderer->Open(ip->GetRootNode(), nullptr, &view, params, nullptr, nullptr, 0,
                             nullptr);
        scene.renderer->Render(t, scene.bitmap, frame, nullptr, nullptr, nullptr);
        // Fetched again after each Render, since a pass may put a new bitmap into the element.
        Bitmap* total = elementBitmap(0);
        Bitmap* direct = elementBitmap(1);
        if (total && direct) {
            for (int y = 0; y < ny; ++y) {
                // The bitmap's first row is the plane's last grid row.
                if (!total->GetLinearPixels(0, y, nx, rowTotal.data()) ||
                    !direct->GetLinearPixels(0, y, nx, rowDirect.data()))
                    continue;
                // With nx = 3 and ny = 2, bitmap row 0 goes to grid row 1, points 3 to 5.
                const int r = ny - 1 - y;
                for (int x = 0; x < nx; ++x) {
                    const std::size_t i = std::size_t(r * nx + x);
                    const BMM_Color_fl& a = rowTotal[std::size_t(x)];
                    const BMM_Color_fl& b = rowDirect[std::size_t(x)];
                    sum[0][p][i] = a.r + a.g + a.b;
                    sum[1][p][i] = b.r + b.g + b.b;
                    sum[2][p][i] = sum[0][p][i] - sum[1][p][i];
                    if (p == 0)
                        for (int k = 0; k < 3; ++k)
                            pblock2->SetValue(ParamID(kTotal + k), t, scale * sum[k][0][i], int(i));
                }
            }
        } else {
            std::fprintf(stderr, "LumoLightMeter: pass %d baked no bitmaps; its values stay 0\n",
                         p);
        }
        scene.renderer->Close(nullptr, nullptr);
    }

    // Daylight: the scene's own lights off, an overcast sky lighting the scene instead.
    INodeTab nodes;
    collectSceneNodes(nodes);
    for (int i = 0; i < nodes.Count(); ++i) {
        Object* object = nodes[i]->GetObjectRef();
        Object* base = object ? object->FindBaseObject() : nullptr;
        auto* light = base && base->SuperClassID() == LIGHT_CLASS_ID
                          ? dynamic_cast<LightObject*>(base)
                          : nullptr;
        // A light shared by several nodes is listed once, because the second node already finds it
        // off.
        if (light && light->GetUseLight()) {
            scene.switchedOff.push_back(light);
            light->SetUseLight(FALSE);
        }
    }
    // The sky is set on the measurement's own renderer, so the scene's environment isn't changed.
    if (auto* sky = create<ReferenceTarget>(TEXMAP_CLASS_ID, kSkyClassID)) {
        setByName(scene.renderer, "environment_gi_on", 1);
        setByName(scene.renderer, "environment_gi_map_on", 1);
        setByName(scene.renderer, "environment_gi_map", dynamic_cast<Texmap*>(sky));
        setByName(sky, "manual_sun_node", 1);
        setByName(sky, "sky_model", 2);
    }
    ip->SetupRendParams(params, nullptr, RENDTYPE_BAKE_SEL);
    params.width = nx;
    params.height = ny;
    scene.renderer->Open(ip->GetRootNode(), nullptr, &view, params, nullptr, nullptr, 0, nullptr);
    scene.renderer->Render(ip->GetTime(), scene.bitmap, frame, nullptr, nullptr, nullptr);
    if (Bitmap* total = elementBitmap(0)) {
        for (int y = 0; y < ny; ++y) {
            if (!total->GetLinearPixels(0, y, nx, rowTotal.data()))
                continue;
            const int r = ny - 1 - y;
            for (int x = 0; x < nx; ++x) {
                const BMM_Color_fl& a = rowTotal[std::size_t(x)];
                // A white texel without a tone operator gives 100 * 500 * 3 / 25000 = 6 percent.
                pblock2->SetValue(kDaylight, t,
                                  (100 * scale) * (a.r + a.g + a.b) / kSkyHorizontalIlluminance,
                                  r * nx + x);
            }
        }
    }
    scene.renderer->Close(nullptr, nullptr);
    scene.lightsOn();
    exposure.restore();

    // Directions: d whose dot products with the three normals are the three pass values.
    float m[9] = {normals[0].x, normals[1].x, normals[2].x, normals[0].y, normals[1].y,
                  normals[2].y, normals[0].z, normals[1].z, normals[2].z};
    invert3x3(m);
    const Matrix3 inverse({m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}, {});
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const std::size_t si = std::size_t(i);
            // For light along (1, 0, 1) the passes see 1, 1.04873 and 0.99875; x is (1.04873 -
            // 0.99875) / 0.04998 = 1, y is 0 and z is 1. The sums stay unscaled because
            // normalising cancels any common factor.
            Point3 d = inverse.VectorTransform({sum[k][0][si], sum[k][1][si], sum[k][2][si]});
            // A point without light has no direction: it stays (0, 0, 0), not NaN.
            const float len = Length(d);
            pblock2->SetValue(ParamID(kTotalDir + k), t, len > 0 ? d / len : Point3(), i);
        }
}

}  // namespace LumoLightMeter
