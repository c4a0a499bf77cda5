#include <algorithm>

#include "host/custcont.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/iparamm2.h"
#include "host/texmap.h"

IParamMap2::IParamMap2(IParamBlock2* block, ParamMap2UserDlgProc* proc)
    : block_(block), desc_(block ? block->GetDesc() : nullptr), proc_(proc) {}

IParamMap2::~IParamMap2() {
    if (block_ && block_->GetMap() == this)
        block_->SetMap(nullptr);
}

TimeValue IParamMap2::now() const {
    return (ip_ ? ip_ : GetCOREInterface())->GetTime();
}

void IParamMap2::SetParamBlock(IParamBlock2* block) {
    if (block_ && block_->GetMap() == this)
        block_->SetMap(nullptr);
    block_ = block;
    if (block_) {
        desc_ = block_->GetDesc();
        block_->SetMap(this);
        Invalidate();
    }
    if (proc_)
        proc_->SetParamBlock(block);
}

void IParamMap2::SetThing(ReferenceTarget* thing) {
    if (proc_)
        proc_->SetThing(thing);
}

const ParamDef* IParamMap2::ParamForControl(int controlId) const {
    if (!desc_)
        return nullptr;
    for (const ParamDef& d : desc_->paramdefs)
        if (std::find(d.ctrl_IDs.begin(), d.ctrl_IDs.end(), controlId) != d.ctrl_IDs.end())
            return &d;
    return nullptr;
}

void IParamMap2::Enable(ParamID id, BOOL onOff, int) {
    const ParamDef* d = desc_ ? desc_->FindParamDef(id) : nullptr;
    if (!d || !hwnd_)
        return;
    for (int cid : d->ctrl_IDs)
        EnableWindow(GetDlgItem(hwnd_, cid), onOff);
}

void IParamMap2::Invalidate(ParamID id, int) {
    if (!desc_ || !block_ || !hwnd_)
        return;
    updating_ = true;
    for (const ParamDef& d : desc_->paramdefs)
        if (id < 0 || d.ID == id)
            showValue(d);
    updating_ = false;
}

void IParamMap2::showValue(const ParamDef& d) {
    if (d.ctrl_IDs.empty())
        return;
    TimeValue t = now();
    HWND first = GetDlgItem(hwnd_, d.ctrl_IDs[0]);
    switch (d.ctrl_type) {
        case TYPE_SPINNER: {
            if (d.ctrl_IDs.size() < 2)
                return;
            ISpinnerControl spin(GetDlgItem(hwnd_, d.ctrl_IDs[1]));
            if (d.has_range)
                spin.SetLimits(static_cast<float>(d.range_low), static_cast<float>(d.range_high),
                               FALSE);
            spin.LinkToEdit(first, d.spin_type);
            spin.SetScale(d.scale);
            if (BaseType(d.type) == TYPE_FLOAT || BaseType(d.type) == TYPE_WORLD ||
                BaseType(d.type) == TYPE_ANGLE || BaseType(d.type) == TYPE_PCNT_FRAC)
                spin.SetValue(block_->GetFloat(d.ID, t), FALSE);
            else
                spin.SetValue(block_->GetInt(d.ID, t), FALSE);
            break;
        }
        case TYPE_SINGLECHEKBOX:
        case TYPE_CHECKBUTTON:
            CheckDlgButton(hwnd_, d.ctrl_IDs[0],
                           block_->GetInt(d.ID, t) ? BST_CHECKED : BST_UNCHECKED);
            break;
        case TYPE_RADIO: {
            int v = block_->GetInt(d.ID, t);
            for (std::size_t i = 0; i < d.ctrl_IDs.size(); ++i)
                CheckDlgButton(hwnd_, d.ctrl_IDs[i],
                               static_cast<int>(i) == v ? BST_CHECKED : BST_UNCHECKED);
            break;
        }
        case TYPE_PICKNODEBUTTON: {
            INode* node = block_->GetINode(d.ID, t);
            const char* caption = "None";
            for (const auto& [id, text] : pickCaptions_)
                if (id == d.ctrl_IDs[0])
                    caption = text.c_str();
            SetWindowTextA(first, node ? node->GetName() : caption);
            break;
        }
        case TYPE_TEXMAPBUTTON:
        case TYPE_MTLBUTTON: {
            ReferenceTarget* r = block_->GetReferenceTarget(d.ID, t);
            MSTR name;
            if (r)
                r->GetClassName(name);
            SetWindowTextA(first, r ? name.c_str() : "None");
            break;
        }
        case TYPE_EDITBOX: {
            const char* s = block_->GetStr(d.ID, t);
            SetWindowTextA(first, s ? s : "");
            break;
        }
        default:
            break;
    }
}

void IParamMap2::takeValue(const ParamDef& d, HWND control) {
    TimeValue t = now();
    int cid = GetDlgCtrlID(control);
    switch (d.ctrl_type) {
        case TYPE_SINGLECHEKBOX:
        case TYPE_CHECKBUTTON:
            block_->SetValue(d.ID, t, IsDlgButtonChecked(hwnd_, cid) ? 1 : 0);
            break;
        case TYPE_RADIO: {
            auto it = std::find(d.ctrl_IDs.begin(), d.ctrl_IDs.end(), cid);
            if (it != d.ctrl_IDs.end())
                block_->SetValue(d.ID, t, static_cast<int>(it - d.ctrl_IDs.begin()));
            break;
        }
        case TYPE_SPINNER: {
            ISpinnerControl spin(control);
            if (BaseType(d.type) == TYPE_FLOAT || BaseType(d.type) == TYPE_WORLD ||
                BaseType(d.type) == TYPE_ANGLE || BaseType(d.type) == TYPE_PCNT_FRAC)
                block_->SetValue(d.ID, t, spin.GetFVal());
            else
                block_->SetValue(d.ID, t, spin.GetIVal());
            break;
        }
        case TYPE_EDITBOX:
            block_->SetValue(d.ID, t, win::windowText(control));
            break;
        default:
            break;
    }
}

INT_PTR IParamMap2::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (block_ && !updating_) {
        const ParamDef* d = nullptr;
        HWND control = nullptr;
        if (msg == WM_INITDIALOG) {
            for (const ParamDef& pd : desc_->paramdefs)
                if (pd.ctrl_type == TYPE_PICKNODEBUTTON && !pd.ctrl_IDs.empty())
                    pickCaptions_.emplace_back(pd.ctrl_IDs[0],
                                               win::windowText(GetDlgItem(hwnd_, pd.ctrl_IDs[0])));
            Invalidate();
        } else if (msg == WM_COMMAND &&
                   (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == EN_CHANGE)) {
            control = GetDlgItem(hwnd_, LOWORD(wParam));
            d = ParamForControl(LOWORD(wParam));
            bool clicks = d && d->ctrl_type != TYPE_EDITBOX && d->ctrl_type != TYPE_SPINNER;
            if (d && (HIWORD(wParam) == BN_CLICKED ? clicks : d->ctrl_type == TYPE_EDITBOX))
                takeValue(*d, control);
        } else if (msg == CC_SPINNER_CHANGE) {
            control = GetDlgItem(hwnd_, LOWORD(wParam));
            d = ParamForControl(LOWORD(wParam));
            if (d && d->ctrl_type == TYPE_SPINNER)
                takeValue(*d, control);
        }
    }
    return proc_ ? proc_->DlgProc(now(), this, hwnd_, msg, wParam, lParam) : FALSE;
}

INT_PTR IParamMap2::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    IParamMap2* map = nullptr;
    if (msg == WM_INITDIALOG) {
        map = reinterpret_cast<IParamMap2*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
        if (map)
            map->hwnd_ = hwnd;
    } else {
        map = reinterpret_cast<IParamMap2*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!map)
        return FALSE;
    INT_PTR r = map->handle(msg, wParam, lParam);
    if (msg == WM_DESTROY)
        map->hwnd_ = nullptr;
    return r;
}

IParamMap2* CreateCPParamMap2(IParamBlock2* block, IObjParam* ip, HINSTANCE module, int dialogId,
                              const char* title, DWORD flags, ParamMap2UserDlgProc* proc,
                              HWND oldRollup, int category) {
    return CreateCPParamMap2(0, block, ip, module, win::findDialog(module, dialogId), title, flags,
                             proc, oldRollup, category);
}

IParamMap2* CreateCPParamMap2(MapID, IParamBlock2* block, IObjParam* ip, HINSTANCE module,
                              const win::DialogTemplate* dialog, const char* title, DWORD flags,
                              ParamMap2UserDlgProc* proc, HWND, int category) {
    if (!block || !dialog)
        return nullptr;
    if (!ip)
        ip = GetCOREInterface();
    auto* map = new IParamMap2(block, proc);
    map->ip_ = ip;
    block->SetMap(map);
    HWND page = ip->AddRollupPage(module, dialog, &IParamMap2::DialogProc, title,
                                  reinterpret_cast<LPARAM>(map), flags, category);
    if (!page) {
        delete map;
        return nullptr;
    }
    return map;
}

void DestroyCPParamMap2(IParamMap2* map) {
    if (!map)
        return;
    if (map->hwnd_)
        (map->ip_ ? map->ip_ : GetCOREInterface())->DeleteRollupPage(map->hwnd_);
    delete map;
}
