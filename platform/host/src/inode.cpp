#include <algorithm>

#include "host/inode.h"
#include "host/interface.h"
#include "host/ioapi.h"

namespace {
constexpr USHORT kNameChunk = 0x0200;
constexpr USHORT kTransformChunk = 0x0210;
constexpr USHORT kParentChunk = 0x0220;
}  // namespace

INode::~INode() {
    for (INode* child : children_)
        child->parent_ = nullptr;
    if (parent_)
        std::erase(parent_->children_, this);
}

ObjectState INode::EvalWorldState(TimeValue t, BOOL) {
    return object_ ? object_->Eval(t) : ObjectState();
}

Matrix3 INode::GetNodeTM(TimeValue, Interval* valid) {
    if (valid)
        *valid &= FOREVER;
    return tm_;
}

void INode::SetNodeTM(TimeValue, const Matrix3& tm) {
    tm_ = tm;
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

INode* INode::GetChildNode(int i) {
    return i >= 0 && i < NumberOfChildren() ? children_[i] : nullptr;
}

void INode::AttachChild(INode* child, int) {
    if (!child || child == this || child->isRoot_)
        return;
    // A node can't become a child of its own descendant.
    for (INode* p = this; p; p = p->parent_)
        if (p == child)
            return;
    if (child->parent_)
        std::erase(child->parent_->children_, child);
    child->parent_ = this;
    children_.push_back(child);
}

void INode::Detach(TimeValue, int) {
    if (!parent_ || isRoot_)
        return;
    INode* root = GetCOREInterface()->GetRootNode();
    if (parent_ != root)
        root->AttachChild(this);
}

int INode::Selected() {
    return GetCOREInterface()->IsSelected(this) ? 1 : 0;
}

ReferenceTarget* INode::GetReference(int i) {
    return i == 0 ? object_ : nullptr;
}

void INode::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        object_ = dynamic_cast<Object*>(target);
}

IOResult INode::Save(ISave* isave) {
    isave->BeginChunk(kNameChunk);
    isave->WriteCString(name_.c_str());
    isave->EndChunk();
    isave->BeginChunk(kTransformChunk);
    for (int r = 0; r < 4; ++r) {
        Point3 row = tm_.GetRow(r);
        float f[3] = {row.x, row.y, row.z};
        ULONG n;
        isave->Write(f, sizeof f, &n);
    }
    isave->EndChunk();
    isave->BeginChunk(kParentChunk);
    WriteValue(isave, static_cast<std::int32_t>(
                          parent_ && !parent_->isRoot_ ? isave->GetRefID(parent_) : -1));
    isave->EndChunk();
    return IO_OK;
}

IOResult INode::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        IOResult r = IO_OK;
        switch (iload->CurChunkID()) {
            case kNameChunk: {
                char* text = nullptr;
                r = iload->ReadCStringChunk(&text);
                if (r == IO_OK)
                    name_ = text;
                break;
            }
            case kTransformChunk:
                for (int row = 0; row < 4 && r == IO_OK; ++row) {
                    float f[3];
                    ULONG n;
                    r = iload->Read(f, sizeof f, &n);
                    if (r == IO_OK)
                        tm_.SetRow(row, {f[0], f[1], f[2]});
                }
                break;
            case kParentChunk: {
                std::int32_t id = -1;
                r = ReadValue(iload, id);
                if (r == IO_OK)
                    loadedParentId_ = id;
                break;
            }
            default:
                break;
        }
        iload->CloseChunk();
        if (r != IO_OK)
            return r;
    }
    return res == IO_END ? IO_OK : res;
}
