/*
 * Runs the shared behaviour of small parametric objects: mouse creation, the rollout, bounding
 * boxes, cloning and lookup of parameters by internal name. A concrete component supplies its
 * class descriptor and creation style through virtuals, which are queried on demand here. During
 * creation the mouse callback writes the dragged sizes into the parameter block or the creation
 * matrix, as the style's flag says, and the local bounding box reads the same named parameters
 * back. The edit calls work as a pair, with paramMap holding the open rollout between them.
 */
#include "base_component.h"

#include <cmath>
#include <string_view>

#include <host/classdesc.h>
#include <host/fpinterface.h>
#include <host/graphics_window.h>
#include <host/inode.h>
#include <host/interface.h>
#include <plugin_entry.h>

namespace LumoLightMeter {

namespace {

// The block of the owner that knows `id`, else its main block.
IParamBlock2* blockOf(ReferenceMaker* owner, ParamID id) {
    auto* anim = dynamic_cast<Animatable*>(owner);
    if (!anim)
        return nullptr;
    // The block is matched by its descriptor, so an id no block knows still falls through to block
    // 0, and callers must check the result for null.
    for (int i = 0; i < anim->NumParamBlocks(); ++i)
        if (IParamBlock2* pb = anim->GetParamBlock(i); pb && pb->GetDesc()->IDtoIndex(id) != -1)
            return pb;
    return anim->GetParamBlock(0);
}

// The size parameter of an icon-size style: "iconsize", else "size".
ParamID iconSizeId(CBaseComponent* c) {
    // Either lookup yields -1 for a missing name, so the result can be negative and every use has
    // to test it before touching the block.
    ParamID id = paramIdByName(c, "iconsize");
    return id >= 0 ? id : paramIdByName(c, "size");
}

float floatParam(CBaseComponent* c, const char* name) {
    // A missing parameter or block reads as 0, which makes the bounding box collapse in that
    // direction instead of failing.
    ParamID id = paramIdByName(c, name);
    return id >= 0 && c->pblock2 ? c->pblock2->GetFloat(id, 0) : 0.0f;
}

void setFloatParam(CBaseComponent* c, ParamID id, float v) {
    if (id >= 0 && c->pblock2)
        c->pblock2->SetValue(id, 0, v);
}

// Walks parent before children. A node that fails the filter, or has no object at all, is skipped
// itself, but its children are still visited.
void visit(INode* node, INodeTab& nodes, const Class_ID* filter) {
    if (!filter) {
        nodes.Append(node);
    } else if (Object* object = node->GetObjectRef()) {
        Object* base = object->FindBaseObject();
        // With the marker in the first part, the second part is taken as an interface id and the
        // class is not compared at all; otherwise both parts must equal the base object's class.
        bool match = filter->PartA() == 0x4567fca5
                         ? base && base->GetInterface(ULONG(filter->PartB())) != nullptr
                         : base && base->ClassID() == *filter;
        if (match)
            nodes.Append(node);
    }
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        visit(node->GetChildNode(i), nodes, filter);
}

}  // namespace

void CBaseComponent::NRC::Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex,
                              TimeValue t) {
    // The block is resolved first, so OnParamSet never receives a null one. The value goes on by
    // reference, which lets the component alter it.
    IParamBlock2* pb = blockOf(owner, id);
    if (auto* component = dynamic_cast<CBaseComponent*>(owner); pb && component)
        component->OnParamSet(id, pb, v, tabIndex, t);
}

// Clamps the incoming value against the other parameter and leaves that one alone. With min 100
// and max 500, setting min to 800 stores 500 in v, and setting max to 50 stores 100.
void CBaseComponent::MinMaxConstrain::Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int,
                                          TimeValue t) {
    IParamBlock2* pb = blockOf(owner, id);
    if (!pb || (id != minId && id != maxId))
        return;
    // The type of minId decides how both are read, so the two parameters must share one type;
    // anything but TYPE_INT is handled as float.
    const bool isFloat = pb->GetParameterType(minId) != TYPE_INT;
    const ParamID other = id == minId ? maxId : minId;
    if (isFloat) {
        float bound = pb->GetFloat(other, 0);
        if (id == minId ? v.f > bound : v.f < bound)
            v.f = bound;
    } else {
        int bound = pb->GetInt(other, 0);
        if (id == minId ? v.i > bound : v.i < bound)
            v.i = bound;
    }
    pb->CommitSetKeyBuffer(t);
}

INT_PTR CBaseComponent::DefaultDlgProc::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg,
                                                WPARAM wParam, LPARAM lParam) {
    // A command reaches both hooks, OnCommand first with the control id, then OnDialogMessage with
    // the raw message.
    if (msg == WM_COMMAND)
        owner_->OnCommand(LOWORD(wParam));
    owner_->OnDialogMessage(hWnd, msg, wParam, lParam);
    return FALSE;
}

int CBaseComponent::CMCB::proc(ViewExp* vpt, int msg, int, int, IPoint2 m, Matrix3& mat) {
    // One creation at a time: its points are shared by every component, as the user drags
    // only one.
    static Point3 first, current, centre;
    static IPoint2 lastMove;
    const unsigned code = owner_->GetCreationStyle();
    const unsigned style = code & 0xff;
    const bool intoBlock = (code & kSizesIntoBlock) != 0;
    CBaseComponent* c = owner_;
    switch (msg) {
        case MOUSE_POINT: {
            // The stage is tracked by this counter and not by the callback's point argument. In
            // the box style the first press sets the base corner, the second fixes the base and
            // leaves clicks at 2, and the third ends the creation.
            const int before = clicks++;
            if (before == 0) {
                first = vpt->GetPointOnCP(m);
                mat.SetTrans(first);
                return style == kStyleClick ? CREATE_STOP : CREATE_CONTINUE;
            }
            if (before == 1 && style == kStyleBox)
                return CREATE_CONTINUE;
            // Back to zero, so that the next press is taken as a first point again.
            clicks = 0;
            return CREATE_STOP;
        }
        case MOUSE_MOVE:
            if (clicks != 2) {
                // Kept up to date while the base is dragged, so the height stage measures from
                // where the base drag ended.
                lastMove = m;
                current = vpt->GetPointOnCP(m);
                if (intoBlock && style == kStyleIconSize) {
                    centre = first;
                    // Doubled because the icon is centred on the first point: a drag of 5 units
                    // gives size 10, whose box runs from -5 to 5 and meets the cursor's distance.
                    setFloatParam(c, iconSizeId(c), 2 * Length(current - first));
                } else if (intoBlock && (style == kStyleRectangle || style == kStyleBox)) {
                    // The drag runs corner to corner, so the origin moves to the middle. From (2,
                    // 1) to (8, 5) gives width 6, length 4 and centre (5, 3); the absolute values
                    // allow dragging in any direction.
                    centre = (first + current) * 0.5f;
                    setFloatParam(c, paramIdByName(c, "width"), std::fabs(current.x - first.x));
                    setFloatParam(c, paramIdByName(c, "length"), std::fabs(current.y - first.y));
                } else if (!intoBlock) {
                    centre = first;
                    float s = Length(current - first);
                    mat = Matrix3::Scale({s, s, s}) * mat;
                }
                mat.SetTrans(centre);
            } else {
                // Height is the displacement along z between the last base position and the
                // current one, and goes to the block or to the matrix's z row.
                float h = vpt->GetCPDisp(Point3(), Point3(0, 0, 1), lastMove, m, FALSE);
                if (intoBlock)
                    setFloatParam(c, paramIdByName(c, "height"), h);
                else
                    mat.SetRow(2, {0, 0, h});
            }
            return CREATE_CONTINUE;
        case MOUSE_ABORT:
            clicks = 0;
            return CREATE_ABORT;
        default:
            return CREATE_CONTINUE;
    }
}

SClass_ID CBaseComponent::SuperClassID() {
    ClassDesc2* cd = GetComponentClassDesc();
    return cd ? cd->SuperClassID() : GEOMOBJECT_CLASS_ID;
}

Class_ID CBaseComponent::ClassID() {
    ClassDesc2* cd = GetComponentClassDesc();
    return cd ? cd->ClassID() : Class_ID();
}

void CBaseComponent::GetClassName(MSTR& name) {
    ClassDesc2* cd = GetComponentClassDesc();
    name = cd ? cd->ClassName() : "";
}

void CBaseComponent::InitNodeName(MSTR& name) {
    GetClassName(name);
}

// Does nothing without a block. A dialog procedure named in the block's descriptor takes
// precedence; the member dlgProc serves only when there is none.
void CBaseComponent::BeginEditParams(IObjParam* ip, ULONG, Animatable*) {
    if (!pblock2)
        return;
    ParamBlockDesc2* desc = pblock2->GetDesc();
    const win::DialogTemplate* dialog = win::findDialog(hInstance, desc->dlg_template);
    paramMap = CreateCPParamMap2(0, pblock2, ip, hInstance, dialog, GetObjectName(), 0,
                                 desc->dlgProc ? desc->dlgProc : &dlgProc, nullptr, 4000);
}

void CBaseComponent::EndEditParams(IObjParam*, ULONG, Animatable*) {
    if (paramMap)
        DestroyCPParamMap2(paramMap);
    // Cleared so that a second call finds nothing to destroy.
    paramMap = nullptr;
}

// Gives the unit box when the style is a plain click or scales the matrix, because the block then
// holds no dragged size. Otherwise the box is built from the named parameters, centred in x and y
// and standing on z = 0. A box style without a "height" parameter keeps height 1.
void CBaseComponent::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) {
    box = Box3(Point3(-0.5f, -0.5f, 0), Point3(0.5f, 0.5f, 1));
    const unsigned code = GetCreationStyle();
    const unsigned style = code & 0xff;
    if (style == kStyleClick || !(code & kSizesIntoBlock))
        return;
    if (style == kStyleIconSize) {
        ParamID id = iconSizeId(this);
        float s = id >= 0 && pblock2 ? pblock2->GetFloat(id, 0) : 0.0f;
        box = Box3(Point3(-s / 2, -s / 2, 0), Point3(s / 2, s / 2, s));
        return;
    }
    float w = floatParam(this, "width"), l = floatParam(this, "length");
    box = Box3(Point3(-w / 2, -l / 2, 0), Point3(w / 2, l / 2, 1));
    if (style == kStyleBox && paramIdByName(this, "height") >= 0)
        box = Box3(Point3(-w / 2, -l / 2, 0), Point3(w / 2, l / 2, floatParam(this, "height")));
}

void CBaseComponent::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) {
    Box3 local;
    GetLocalBoundBox(t, node, vp, local);
    Matrix3 tm = node ? node->GetNodeTM(t) : Matrix3();
    box.Init();
    // All eight corners are transformed, since after a rotation the local minimum and maximum need
    // no longer be the extremes. The bits of k choose the side per axis: k = 5 takes maximum x,
    // minimum y and maximum z.
    for (int k = 0; k < 8; ++k) {
        Point3 corner((k & 1) ? local.pmax.x : local.pmin.x, (k & 2) ? local.pmax.y : local.pmin.y,
                      (k & 4) ? local.pmax.z : local.pmin.z);
        box += corner * tm;
    }
}

ReferenceTarget* CBaseComponent::Clone(RemapDir& remap) {
    // Creation goes through the class ids, so the concrete class's own descriptor makes the copy.
    // Its references are then replaced one by one, including a block that its constructor may have
    // made.
    auto* copy = dynamic_cast<ReferenceTarget*>(::CreateInstance(SuperClassID(), ClassID()));
    if (!copy)
        return nullptr;
    for (int i = 0; i < NumRefs(); ++i)
        copy->ReplaceReference(i, remap.CloneRef(GetReference(i)));
    BaseClone(this, copy, remap);
    return copy;
}

// Needs two points per side, as the spacing divides by one less than the count; with fewer the
// mesh is left as it was. For 3 x 2 points there are 6 vertices, 2 cells and 4 faces.
void buildGridMesh(Mesh& mesh, int wsegs, int lsegs, float width, float length) {
    if (wsegs < 2 || lsegs < 2)
        return;
    const int n = wsegs * lsegs, c = (wsegs - 1) * (lsegs - 1);
    mesh.setNumVerts(n);
    mesh.setNumFaces(2 * c);
    mesh.setMapSupport(1);
    MeshMap* map = mesh.getMap(1);
    map->tv.resize(std::size_t(n));
    map->tf.resize(std::size_t(2 * c));
    for (int i = 0; i < n; ++i) {
        // Vertices run row by row. At 3 points over width 10 the columns lie at x = -5, 0 and 5,
        // with u = 0, 0.5 and 1.
        const int col = i % wsegs, row = i / wsegs;
        mesh.setVert(i, {float(col) * width / float(wsegs - 1) - width / 2,
                         float(row) * length / float(lsegs - 1) - length / 2, 0});
        map->tv[std::size_t(i)] = {float(col) / float(wsegs - 1), float(row) / float(lsegs - 1), 0};
    }
    for (int k = 0; k < c; ++k) {
        const std::uint32_t a = std::uint32_t(k % (wsegs - 1)), b = std::uint32_t(k / (wsegs - 1));
        // v is the cell's lower corner in vertex numbering, which has one more column than the
        // cells. With wsegs 3, cell 1 has v = 1 and yields faces (1, 2, 5) and (1, 5, 4).
        const std::uint32_t v = b * std::uint32_t(wsegs) + a, w = std::uint32_t(wsegs);
        Face& f0 = mesh.faces[std::size_t(2 * k)];
        Face& f1 = mesh.faces[std::size_t(2 * k + 1)];
        f0.setVerts(v, v + 1, v + w + 1);
        f0.smGroup = 1;
        // The flag bits mark the visible edges in order: here the first two, and 6 in the second
        // face for its last two, so the shared diagonal stays hidden in both.
        f0.flags = 3;
        f1.setVerts(v, v + w + 1, v + w);
        f1.smGroup = 1;
        f1.flags = 6;
        // Texture faces reuse the vertex indices, because there is exactly one map coordinate per
        // vertex.
        map->tf[std::size_t(2 * k)].setTVerts(v, v + 1, v + w + 1);
        map->tf[std::size_t(2 * k + 1)].setTVerts(v, v + w + 1, v + w);
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}

ParamID paramIdByName(CBaseComponent* component, const char* name) {
    IParamBlock2* pb = component ? component->pblock2 : nullptr;
    if (!pb)
        return -1;
    ParamBlockDesc2* desc = pb->GetDesc();
    int index = -1;
    for (int i = 0; i < desc->Count(); ++i)
        if (std::string_view(desc->paramdefs[std::size_t(i)].int_name) == name) {
            index = i;
            break;
        }
    // A parameter that the descriptor lists but the block does not hold counts as missing.
    if (index < 0 || index >= pb->NumParams() || index >= desc->Count())
        return -1;
    // Callers get the id, not the position in the descriptor; the two may differ.
    return desc->IndextoID(index);
}

// On a result of 0, block and id are left unwritten, so callers must test the result before using
// them.
int findParamByName(const char* name, Animatable* target, IParamBlock2*& block, ParamID& id) {
    if (!target)
        return 0;
    for (int b = 0; b < target->NumParamBlocks(); ++b) {
        IParamBlock2* pb = target->GetParamBlock(b);
        if (!pb)
            continue;
        ParamBlockDesc2* desc = pb->GetDesc();
        for (int i = 0; i < desc->Count(); ++i)
            if (std::string_view(desc->paramdefs[std::size_t(i)].int_name) == name) {
                block = pb;
                id = desc->IndextoID(i);
                return 1;
            }
    }
    return 0;
}

void collectSceneNodes(INodeTab& nodes, const Class_ID* filter) {
    nodes = INodeTab();
    visit(GetCOREInterface()->GetRootNode(), nodes, filter);
}

}  // namespace LumoLightMeter
