/*
 * Ties a modifier to the host's render notifications for its whole lifetime and keeps its one
 * setting across files and copies. The pre-render handler looks for the node this modifier is
 * responsible for and lets the derived class add its helpers there; the post-render handler has
 * them removed. The rendering flag links the two, so that the removal depends on what the
 * pre-render handler did and not on which renderer is current afterwards. Geometry objects take
 * the setting over when newGeometry makes them.
 */
#include "hair_bridge_mod.h"

#include <plugin_entry.h>

#include <host/hold.h>
#include <lumorender/pb2_template.h>
#include <lumorender/renderer.h>

#include "hair_bridge_geom.h"

namespace LumoUtils {

namespace {

// Helpers come and go around a render: they are no edit of the user's, so no undo record
// may be made for them.
class UndoSuspended {
  public:
    // Remembers whether an undo record was open, so that the destructor resumes only what this
    // object suspended.
    UndoSuspended() : suspended_(theHold.Holding() != 0) {
        if (suspended_)
            theHold.Suspend();
    }
    ~UndoSuspended() {
        if (suspended_)
            theHold.Resume();
    }
    // A copy would resume the same suspension a second time.
    UndoSuspended(const UndoSuspended&) = delete;
    UndoSuspended& operator=(const UndoSuspended&) = delete;

  private:
    bool suspended_;
};

// Null for anything but a modifier stack, which is what ends the walk in findCarrier.
IDerivedObject* stackOf(Object* object) {
    return object && object->SuperClassID() == GEN_DERIVOB_CLASS_ID
               ? static_cast<IDerivedObject*>(object)
               : nullptr;
}

}  // namespace

HairBridgeModifier::HairBridgeModifier(ClassDesc2* cd) : cd_(cd) {
    cd_->MakeAutoParamBlocks(this);
    // The handlers get this pointer back as void and cast it to HairBridgeModifier, so it must be
    // registered as exactly that type and not as a pointer to another base.
    RegisterNotification(&preRender, this, NOTIFY_PRE_RENDER);
    RegisterNotification(&postRender, this, NOTIFY_POST_RENDER);
}

HairBridgeModifier::~HairBridgeModifier() {
    // Must name the same function, pointer and code as the registration, or the host would go on
    // calling a destroyed modifier.
    UnRegisterNotification(&preRender, this, NOTIFY_PRE_RENDER);
    UnRegisterNotification(&postRender, this, NOTIFY_POST_RENDER);
}

// The host also passes null here to drop the reference; pblock is then null, which is why its
// users test it.
void HairBridgeModifier::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        pblock = dynamic_cast<IParamBlock2*>(target);
}

void HairBridgeModifier::BeginEditParams(IObjParam* ip, ULONG, Animatable*) {
    const char* title = GetString(kHairBridgeTitleString);
    win::DialogTemplate* dialog = Pb2TemplateGenerator::GenerateTemplate(pblock, title, 108);
    paramMap = CreateCPParamMap2(0, pblock, ip, hInstance, dialog, title, 0, nullptr, nullptr,
                                 ROLLUP_CAT_STANDARD);
    Pb2TemplateGenerator::ReleaseDlgTemplate(dialog);
}

void HairBridgeModifier::EndEditParams(IObjParam*, ULONG, Animatable*) {
    DestroyCPParamMap2(paramMap);
    paramMap = nullptr;
}

IOResult HairBridgeModifier::Save(ISave* isave) {
    // The host's part comes first; a failure there is the result, not hidden behind ours.
    IOResult host = Modifier::Save(isave);
    isave->BeginChunk(kHairBridgeLoadFlagChunk);
    IOResult own = WriteValue(isave, static_cast<std::int32_t>(loadFlag));
    isave->EndChunk();
    return host != IO_OK ? host : own;
}

IOResult HairBridgeModifier::Load(ILoad* iload) {
    IOResult result = Modifier::Load(iload);
    // Zero stands for a file without the chunk, and proc relies on it. A chunk whose value can't
    // be read leaves it at zero too.
    loadFlag = 0;
    while (result == IO_OK && iload->PeekNextChunkID() != 0) {
        result = iload->OpenChunk();
        if (result != IO_OK)
            break;
        if (iload->CurChunkID() == kHairBridgeLoadFlagChunk) {
            std::int32_t flag = 0;
            if (ReadValue(iload, flag) == IO_OK)
                loadFlag = flag;
        }
        // Closing skips whatever was not read, so chunks with other ids are passed over.
        result = iload->CloseChunk();
    }
    // The parameter block is a reference that may not be resolved yet while this chunk is loading,
    // so the setting is adjusted only in proc, after the load.
    iload->RegisterPostLoadCallback(this);
    return result;
}

void HairBridgeModifier::proc(ILoad*) {
    // Files from before the setting existed render without W.
    if (loadFlag == 0 && pblock)
        pblock->SetValue(hairbridge_generate_w_coord, 0, 0);
    loadFlag = 1;
}

// Only the parameter block is cloned. The helper node and the rendering flag keep a new modifier's
// defaults, so a copy never lays claim to the original's helpers.
ReferenceTarget* HairBridgeModifier::Clone(RemapDir& remap) {
    auto* copy = static_cast<HairBridgeModifier*>(cd_->Create(FALSE));
    copy->ReplaceReference(0, remap.CloneRef(pblock), TRUE);
    BaseClone(this, copy, remap);
    return copy;
}

Interval HairBridgeModifier::LocalValidity(TimeValue t) {
    Interval valid = FOREVER;
    if (pblock)
        valid &= pblock->GetValidity(t);
    return valid;
}

void HairBridgeModifier::ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) {
    if (os && os->obj)
        os->obj->ObjectValidity(t);
}

// Reads the value at time 0, the time at which proc writes it too, so animation of the setting is
// not followed. Without a parameter block the answer is 0.
int HairBridgeModifier::generateW() const {
    int w = 0;
    Interval valid = FOREVER;
    if (pblock)
        pblock->GetValue(hairbridge_generate_w_coord, 0, w, valid);
    return w;
}

INode* HairBridgeModifier::findCarrier(INode* node) {
    if (!node)
        return nullptr;
    // A stack can rest on another stack, so each level is searched in turn until the object below
    // is no longer one.
    for (IDerivedObject* stack = stackOf(node->GetObjectRef()); stack;
         stack = stackOf(stack->GetObjRef())) {
        Modifier* first = nullptr;
        for (int i = 0; i < stack->NumModifiers() && !first; ++i) {
            Modifier* m = stack->GetModifier(i);
            if (m && m->IsEnabled() && m->ClassID() == ClassID())
                first = m;
        }
        // The first enabled modifier of the class decides for the whole node. With two of them, A
        // before B, the node is the carrier for A and is passed over for B, so it doesn't get
        // helpers twice.
        if (first) {
            if (first == this)
                return node;
            break;
        }
    }
    // The children are searched even when another modifier has claimed the node. A modifier shared
    // by several nodes is found on the first one only.
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (INode* hit = findCarrier(node->GetChildNode(i)))
            return hit;
    return nullptr;
}

Object* HairBridgeModifier::newGeometry(Class_ID geomClass, INode* carrier, int index) {
    // The void pointer is cast to Animatable first because dynamic_cast needs a class type; an
    // object of another kind then gives null.
    auto* geom = dynamic_cast<HairBridgeGeom*>(
        static_cast<Animatable*>(CreateInstance(GEOMOBJECT_CLASS_ID, geomClass)));
    if (!geom)
        return nullptr;
    geom->sourceNode = carrier;
    geom->hairObjectIndex = index;
    geom->wFlag = generateW();
    return geom;
}

void HairBridgeModifier::preRender(void* param, NotifyInfo*) {
    auto* self = static_cast<HairBridgeModifier*>(param);
    self->beforeRender();
    Interface* ip = GetCOREInterface();
    Renderer* renderer = ip->GetCurrentRenderer();
    if (!renderer || renderer->ClassID() != LUMO_RENDERER_CLASS_ID)
        return;
    // Set before the carrier is known, so removeHelpers also runs after a render where none was
    // found and has to cope with having nothing to remove.
    self->rendering = 1;
    // Lives to the end of the function, so everything insertHelpers does stays out of the undo
    // record.
    UndoSuspended quiet;
    if (INode* carrier = self->findCarrier(ip->GetRootNode()))
        self->insertHelpers(carrier, ip);
}

void HairBridgeModifier::postRender(void* param, NotifyInfo*) {
    auto* self = static_cast<HairBridgeModifier*>(param);
    self->afterRender();
    if (self->rendering) {
        UndoSuspended quiet;
        self->removeHelpers(GetCOREInterface());
    }
    self->rendering = 0;
}

}  // namespace LumoUtils
