#include "create_fur_mode.h"

#include <cstdint>

#include "lumofur.h"
#include "lumofur_classdesc.h"
#include "lumofur_params.h"

namespace {

// The host's foreground callback that puts the selected nodes in the foreground.
ChangeForegroundCallback* selectedNodesForeground() {
    return reinterpret_cast<ChangeForegroundCallback*>(std::uintptr_t{1});
}

}  // namespace

void CreateFurMode::Begin(INode* source, IObjParam* ip) {
    ip_ = ip;
    ReplaceReference(0, source);
    if (!source || !ip)
        return;  // nothing selected to grow on: no fur node without a source

    fur_ = new LumoFur;
    node_ = ip->CreateObjectNode(fur_);
    node_->SetNodeTM(0, source->GetObjectTM(ip->GetTime()));
    source->AttachChild(node_, 1);
    ip->SelectNode(node_, 1);
    fur_->GetParamBlock(lumofur_params)->SetValue(fur_sourceNode, 0, source);
    fur_->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void CreateFurMode::End(IObjParam* ip) {
    if (fur_ && ip) {
        // The fur node may have been deleted while the mode ran, and the fur with it; its
        // rollouts are still open then and are closed through the class alone.
        bool furAlive = false;
        for (INode* n : ip->SceneNodes())
            furAlive = furAlive || (n == node_ && n->GetObjectRef() == fur_);
        if (furAlive)
            fur_->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
        else
            GetLumoFurDesc()->EndEditParams(ip, nullptr, END_EDIT_REMOVEUI, nullptr);
    }
    DeleteAllRefsFromMe();
    node_ = nullptr;
    fur_ = nullptr;
    ip_ = nullptr;
}

MouseCallBack* CreateFurMode::MouseProc(int* numPoints) {
    if (numPoints)
        *numPoints = 0;
    return &proc_;
}

ChangeForegroundCallback* CreateFurMode::ChangeFGProc() {
    return selectedNodesForeground();
}

ReferenceTarget* CreateFurMode::GetReference(int i) {
    return i == 0 ? source_ : nullptr;
}

void CreateFurMode::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        source_ = dynamic_cast<INode*>(target);
}

RefResult CreateFurMode::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                          RefMessage message) {
    if (message == REFMSG_TARGET_DELETED && target && target == source_ && ip_)
        ip_->StopCreating();
    return REF_SUCCEED;
}

CreateFurMode& TheCreateFurMode() {
    static CreateFurMode mode;
    return mode;
}
