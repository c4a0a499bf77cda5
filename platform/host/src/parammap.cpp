/*
 * Ties the parameters of a block to the controls of a dialog page, in both directions. Window
 * messages reach the static dialog procedure, which finds the map stored with the window; the map
 * then reads the changed control and sets the block's value. Going the other way, invalidating the
 * map writes the block's values into the controls, with a flag raised so that the messages this
 * causes aren't taken for edits. An optional user procedure is called after the map's own work in
 * both directions. Creating a map registers it with the block before the page exists, and
 * destroying it removes the page before the map.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/classdesc.h"
#include "host/custcont.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/iparamm2.h"
#include "host/texmap.h"

// Only stores its arguments. Registering with the block is left to the code that creates the map,
// and hwnd_ is filled in when the dialog starts.
IParamMap2::IParamMap2(IParamBlock2* block, ParamMap2UserDlgProc* proc, MapID mapId)
    : block_(block), desc_(block ? block->GetDesc() : nullptr), proc_(proc), mapId_(mapId) {}

IParamMap2::~IParamMap2() {
    // The block may have been given another map under this id since, and that one must stay
    // registered.
    if (block_ && block_->GetMap(mapId_) == this)
        block_->SetMap(nullptr, mapId_);
}

// A map that was made without an interface falls back on the global one.
TimeValue IParamMap2::now() const {
    return (ip_ ? ip_ : GetCOREInterface())->GetTime();
}

// Leaves the old block before joining the new one, so no block keeps a pointer to a map that shows
// something else. With null, desc_ stays as it was and the controls keep their last contents.
void IParamMap2::SetParamBlock(IParamBlock2* block) {
    if (block_ && block_->GetMap(mapId_) == this)
        block_->SetMap(nullptr, mapId_);
    block_ = block;
    if (block_) {
        desc_ = block_->GetDesc();
        block_->SetMap(this, mapId_);
        Invalidate();
    }
    // The user procedure is told even when the block is null, so it can let go of the old one.
    if (proc_)
        proc_->SetParamBlock(block);
}

void IParamMap2::SetThing(ReferenceTarget* thing) {
    if (proc_)
        proc_->SetThing(thing);
}

// Finds the first shown parameter that lists the control. The pointer is into the descriptor and
// isn't the caller's to free.
const ParamDef* IParamMap2::ParamForControl(int controlId) const {
    if (!desc_)
        return nullptr;
    if (controlId == 0)
        return nullptr;  // the id of a control a parameter doesn't have
    for (const ParamDef& d : desc_->paramdefs)
        if (shows(d) &&
            std::find(d.ctrl_IDs.begin(), d.ctrl_IDs.end(), controlId) != d.ctrl_IDs.end())
            return &d;
    return nullptr;
}

// Switches all the controls of one parameter, an edit box along with its spinner. The unnamed last
// argument is ignored, and without a window nothing happens.
void IParamMap2::Enable(ParamID id, BOOL onOff, int) {
    const ParamDef* d = desc_ ? desc_->FindParamDef(id) : nullptr;
    if (!d || !hwnd_ || !shows(*d))
        return;
    for (int cid : d->ctrl_IDs)
        if (cid != 0)
            EnableWindow(GetDlgItem(hwnd_, cid), onOff);
}

void IParamMap2::applyEnableList(const ParamDef& d) {
    if (d.enable_ctrls.empty())
        return;
    // Reads the block and not the control, so a new value has to be stored before this is called.
    BOOL on = block_->GetInt(d.ID, now()) ? TRUE : FALSE;
    for (ParamID id : d.enable_ctrls)
        Enable(id, on);
}

// Any negative id refreshes all shown parameters, and otherwise just the one that matches.
void IParamMap2::Invalidate(ParamID id, int) {
    if (!desc_ || !block_ || !hwnd_)
        return;
    // Filling a control can send a change message at once, which comes back through handle. The
    // flag makes handle pass over it. Without it, showing a value would write it into the block
    // again.
    updating_ = true;
    for (const ParamDef& d : desc_->paramdefs)
        if (shows(d) && (id < 0 || d.ID == id))
            showValue(d);
    // Lowered before the user procedure runs, so messages caused by its own update are handled
    // like a user's edits.
    updating_ = false;
    // The user procedure shows what the bindings don't (custom controls of its own).
    if (proc_) {
        Interval valid = FOREVER;
        proc_->Update(now(), valid, this);
    }
}

void IParamMap2::showValue(const ParamDef& d) {
    if (d.ctrl_IDs.empty())
        return;
    TimeValue t = now();
    HWND first = GetDlgItem(hwnd_, d.ctrl_IDs[0]);
    switch (d.ctrl_type) {
        case TYPE_SPINNER: {
            // A spinner parameter lists its edit box first and the spinner second.
            if (d.ctrl_IDs.size() < 2)
                return;
            if (BaseType(d.type) == TYPE_POINT3 || BaseType(d.type) == TYPE_RGBA) {
                // One edit box and spinner per component, in x, y, z order.
                Point3 p = block_->GetPoint3(d.ID, t);
                // Component c uses ids 2c and 2c + 1, and the loop stops where a pair is
                // incomplete. With four ids, x and y are shown and z is left out.
                for (std::size_t c = 0; c < 3 && 2 * c + 1 < d.ctrl_IDs.size(); ++c) {
                    ISpinnerControl spin(GetDlgItem(hwnd_, d.ctrl_IDs[2 * c + 1]));
                    if (d.has_range)
                        spin.SetLimits(float(d.range_low), float(d.range_high), FALSE);
                    spin.LinkToEdit(GetDlgItem(hwnd_, d.ctrl_IDs[2 * c]), d.spin_type);
                    spin.SetScale(d.scale);
                    spin.SetValue(p[int(c)], FALSE);
                }
                break;
            }
            ISpinnerControl spin(GetDlgItem(hwnd_, d.ctrl_IDs[1]));
            if (d.has_range)
                spin.SetLimits(static_cast<float>(d.range_low), static_cast<float>(d.range_high),
                               FALSE);
            spin.LinkToEdit(first, d.spin_type);
            spin.SetScale(d.scale);
            // These types can hold fractions, so they are read as floats. The rest go through
            // GetInt. takeValue makes the same split, and the two must stay alike.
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
            // The value is the position of the checked button. A value that matches no position,
            // such as 3 with three buttons, leaves all of them unchecked.
            for (std::size_t i = 0; i < d.ctrl_IDs.size(); ++i)
                CheckDlgButton(hwnd_, d.ctrl_IDs[i],
                               static_cast<int>(i) == v ? BST_CHECKED : BST_UNCHECKED);
            break;
        }
        case TYPE_PICKNODEBUTTON: {
            INode* node = block_->GetINode(d.ID, t);
            const char* caption = "None";
            // Without a node the button shows its text from the dialog template. That was saved at
            // WM_INITDIALOG, because a node's name overwrites it here.
            for (const auto& [id, text] : pickCaptions_)
                if (id == d.ctrl_IDs[0])
                    caption = text.c_str();
            SetWindowTextA(first, node ? node->GetName() : caption);
            break;
        }
        case TYPE_TEXMAPBUTTON:
        case TYPE_MTLBUTTON: {
            // The button shows the class name of the map or material, not a name given to the
            // object itself.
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
        case TYPE_INT_COMBOBOX:
            // The items are added only while the box is empty, so later refreshes don't list them
            // twice.
            if (SendMessageA(first, CB_GETCOUNT, 0, 0) == 0)
                for (int name : d.item_names)
                    SendMessageA(first, CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(loadString(name).c_str()));
            SendMessageA(first, CB_SETCURSEL, static_cast<WPARAM>(block_->GetInt(d.ID, t)), 0);
            break;
        case TYPE_NODELISTBOX:
            showNodeList(d, t);
            break;
        case TYPE_FILEOPENBUTTON: {
            // The file's name without its folder, as the host's file buttons show it.
            std::string path = block_->GetStr(d.ID, t) ? block_->GetStr(d.ID, t) : "";
            // Either kind of slash ends the folder part: "maps/wood.png" shows as "wood.png". An
            // empty path, or one that ends in a slash, shows as "None".
            std::size_t slash = path.find_last_of("/\\");
            std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            SetWindowTextA(first, name.empty() ? "None" : name.c_str());
            break;
        }
        default:
            break;
    }
}

std::string IParamMap2::loadString(int id) const {
    // The buffer starts empty, so an id with no string gives an empty result. Longer strings are
    // cut at 255 characters.
    char text[256] = "";
    HINSTANCE module = desc_ && desc_->cd ? desc_->cd->HInstance() : nullptr;
    LoadStringA(module, static_cast<UINT>(id), text, sizeof text);
    return text;
}

void IParamMap2::showNodeList(const ParamDef& d, TimeValue t) {
    HWND list = GetDlgItem(hwnd_, d.ctrl_IDs[0]);
    // Has to be read before the reset, which clears the selection along with the rows.
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < block_->Count(d.ID); ++i) {
        INode* node = block_->GetINode(d.ID, t, i);
        // An entry without a node still gets a blank row. Row numbers therefore equal table
        // indexes, which editNodeList depends on.
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node ? node->GetName() : ""));
    }
    // If the selected last row was just deleted, its index is past the end and the list is left
    // with no selection.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Headless picking: Add takes the nodes selected in the scene that the list doesn't hold yet,
// Replace puts the first selected node in place of the list's selected entry, Delete removes
// the list's selected entry.
void IParamMap2::editNodeList(const ParamDef& d, int button, TimeValue t) {
    Interface* ip = ip_ ? ip_ : GetCOREInterface();
    // The result is negative when no row is selected, and Replace and Delete then do nothing.
    LRESULT selected = SendMessageA(GetDlgItem(hwnd_, d.ctrl_IDs[0]), LB_GETCURSEL, 0, 0);
    // The ids are expected in the order list, Add, Replace, Delete.
    if (button == d.ctrl_IDs[1]) {
        for (int i = 0; i < ip->GetSelNodeCount(); ++i) {
            INode* node = ip->GetSelNode(i);
            bool listed = false;
            // The table is searched again for each node, so nodes added earlier in this loop are
            // found too.
            for (int k = 0; k < block_->Count(d.ID); ++k)
                listed = listed || block_->GetINode(d.ID, t, k) == node;
            if (node && !listed) {
                int n = block_->Count(d.ID);
                // The table has to grow before the value is set, since an index past its end is
                // refused. The old count n is the index of the new last entry.
                block_->SetCount(d.ID, n + 1);
                block_->SetValue(d.ID, t, node, n);
            }
        }
    } else if (button == d.ctrl_IDs[2]) {
        if (selected >= 0 && ip->GetSelNodeCount() > 0)
            block_->SetValue(d.ID, t, ip->GetSelNode(0), static_cast<int>(selected));
    } else if (button == d.ctrl_IDs[3] && selected >= 0) {
        block_->Delete(d.ID, static_cast<int>(selected), 1);
    }
    Invalidate(d.ID);
}

void IParamMap2::chooseFile(const ParamDef& d, TimeValue t) {
    // The host keeps filters '|'-separated in its string tables; the dialog wants '\0'.
    std::string filter = loadString(d.file_types);
    std::replace(filter.begin(), filter.end(), '|', '\0');
    // The dialog expects two null characters at the end of the filter list. This adds one, and the
    // string's own terminator is the other.
    filter.push_back('\0');
    std::string title = loadString(d.caption);
    // Used both ways: it goes in holding the current path, so the dialog opens on it, and comes
    // back holding the choice.
    char file[1024] = "";
    if (const char* current = block_->GetStr(d.ID, t))
        std::snprintf(file, sizeof file, "%s", current);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // The result is zero when the user cancels, and the parameter then keeps its old path.
    if (GetOpenFileNameA(&ofn))
        block_->SetValue(d.ID, t, file);
}

// The reverse of showValue: reads one control and stores what it holds. The caller must have
// checked that there is a block.
void IParamMap2::takeValue(const ParamDef& d, HWND control) {
    TimeValue t = now();
    int cid = GetDlgCtrlID(control);
    switch (d.ctrl_type) {
        case TYPE_SINGLECHEKBOX:
        case TYPE_CHECKBUTTON:
            block_->SetValue(d.ID, t, IsDlgButtonChecked(hwnd_, cid) ? 1 : 0);
            // Comes after SetValue because the list is switched by the value now in the block.
            applyEnableList(d);
            break;
        case TYPE_RADIO: {
            auto it = std::find(d.ctrl_IDs.begin(), d.ctrl_IDs.end(), cid);
            if (it != d.ctrl_IDs.end())
                block_->SetValue(d.ID, t, static_cast<int>(it - d.ctrl_IDs.begin()));
            break;
        }
        case TYPE_SPINNER: {
            ISpinnerControl spin(control);
            if (BaseType(d.type) == TYPE_POINT3 || BaseType(d.type) == TYPE_RGBA) {
                auto it = std::find(d.ctrl_IDs.begin(), d.ctrl_IDs.end(), cid);
                // Edit box and spinner pairs map to one component: positions 0 and 1 give x, 2 and
                // 3 give y, 4 and 5 give z.
                const int component = int(it - d.ctrl_IDs.begin()) / 2;
                if (it == d.ctrl_IDs.end() || component > 2)
                    break;
                // One spinner changes one component, so the point is read first to keep the other
                // two.
                Point3 p = block_->GetPoint3(d.ID, t);
                p[component] = spin.GetFVal();
                block_->SetValue(d.ID, t, p);
                break;
            }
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
        case TYPE_INT_COMBOBOX: {
            LRESULT index = SendMessageA(control, CB_GETCURSEL, 0, 0);
            // The index is negative when nothing is selected, and that must not be stored.
            if (index >= 0)
                block_->SetValue(d.ID, t, static_cast<int>(index));
            break;
        }
        case TYPE_NODELISTBOX:
            // A click in the list itself only moves the selection, while its buttons edit the
            // table.
            if (cid != d.ctrl_IDs[0])
                editNodeList(d, cid, t);
            break;
        case TYPE_FILEOPENBUTTON:
            chooseFile(d, t);
            break;
        // Node, map and material buttons end up here. Their clicks change nothing in the block and
        // are left to the user procedure.
        default:
            break;
    }
}

INT_PTR IParamMap2::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without a block, or while the map itself is filling controls, the message skips the bindings
    // but still reaches the user procedure.
    if (block_ && !updating_) {
        const ParamDef* d = nullptr;
        HWND control = nullptr;
        if (msg == WM_INITDIALOG) {
            // Captions have to be saved before Invalidate runs, since that may replace them with
            // node names.
            for (const ParamDef& pd : desc_->paramdefs)
                if (shows(pd) && pd.ctrl_type == TYPE_PICKNODEBUTTON && !pd.ctrl_IDs.empty())
                    pickCaptions_.emplace_back(pd.ctrl_IDs[0],
                                               win::windowText(GetDlgItem(hwnd_, pd.ctrl_IDs[0])));
            Invalidate();
            for (const ParamDef& pd : desc_->paramdefs)
                if (shows(pd) && !pd.enabled)
                    Enable(pd.ID, FALSE);
            // Runs after the loop above, so a switch that is on can enable a parameter that starts
            // out disabled.
            for (const ParamDef& pd : desc_->paramdefs)
                if (shows(pd) && !pd.enable_ctrls.empty())
                    applyEnableList(pd);
        } else if (msg == WM_COMMAND &&
                   (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == EN_CHANGE)) {
            control = GetDlgItem(hwnd_, LOWORD(wParam));
            d = ParamForControl(LOWORD(wParam));
            // Edit boxes, spinners and combo boxes report changes through their own messages, so a
            // click on one of them takes no value. The edit box of a spinner sends EN_CHANGE too,
            // but it is passed over because its parameter's type is spinner.
            bool clicks = d && d->ctrl_type != TYPE_EDITBOX && d->ctrl_type != TYPE_SPINNER &&
                          d->ctrl_type != TYPE_INT_COMBOBOX;
            if (d && (HIWORD(wParam) == BN_CLICKED ? clicks : d->ctrl_type == TYPE_EDITBOX))
                takeValue(*d, control);
        } else if (msg == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
            control = GetDlgItem(hwnd_, LOWORD(wParam));
            d = ParamForControl(LOWORD(wParam));
            // List boxes send the same notification code when their selection changes, so the
            // control type has to be checked.
            if (d && d->ctrl_type == TYPE_INT_COMBOBOX)
                takeValue(*d, control);
        } else if (msg == CC_SPINNER_CHANGE) {
            control = GetDlgItem(hwnd_, LOWORD(wParam));
            d = ParamForControl(LOWORD(wParam));
            if (d && d->ctrl_type == TYPE_SPINNER)
                takeValue(*d, control);
        }
    }
    // The user procedure runs last, so it finds the new value already in the block. Its result is
    // the answer to the message.
    return proc_ ? proc_->DlgProc(now(), this, hwnd_, msg, wParam, lParam) : FALSE;
}

INT_PTR IParamMap2::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    IParamMap2* map = nullptr;
    // The map's address arrives as lParam, handed over by CreateCPParamMap2 through AddRollupPage.
    // It is kept with the window for the messages that follow.
    if (msg == WM_INITDIALOG) {
        map = reinterpret_cast<IParamMap2*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
        if (map)
            map->hwnd_ = hwnd;
    } else {
        map = reinterpret_cast<IParamMap2*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    // Windows sends some messages before WM_INITDIALOG, when no map has been stored yet.
    if (!map)
        return FALSE;
    INT_PTR r = map->handle(msg, wParam, lParam);
    // Cleared only after handle, so the user procedure still gets the window in WM_DESTROY. The
    // map must therefore outlive that call. From here on Invalidate and Enable do nothing.
    if (msg == WM_DESTROY)
        map->hwnd_ = nullptr;
    return r;
}

IParamMap2* CreateCPParamMap2(IParamBlock2* block, IObjParam* ip, HINSTANCE module, int dialogId,
                              const char* title, DWORD flags, ParamMap2UserDlgProc* proc,
                              HWND oldRollup, int category) {
    // Uses map id 0. If no template is found, the other overload returns null.
    return CreateCPParamMap2(0, block, ip, module, win::findDialog(module, dialogId), title, flags,
                             proc, oldRollup, category);
}

IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* block, IObjParam* ip, HINSTANCE module,
                              const win::DialogTemplate* dialog, const char* title, DWORD flags,
                              ParamMap2UserDlgProc* proc, HWND, int category) {
    if (!block || !dialog)
        return nullptr;
    if (!ip)
        ip = GetCOREInterface();
    auto* map = new IParamMap2(block, proc, mapId);
    map->ip_ = ip;
    // Registered before the page is made, because the dialog can start, and the block can change,
    // while AddRollupPage is still running.
    block->SetMap(map, mapId);
    HWND page = ip->AddRollupPage(module, dialog, &IParamMap2::DialogProc, title,
                                  reinterpret_cast<LPARAM>(map), flags, category);
    if (!page) {
        // The destructor also takes the map out of the block, so a failed page leaves nothing
        // registered.
        delete map;
        return nullptr;
    }
    return map;
}

void DestroyCPParamMap2(IParamMap2* map) {
    if (!map)
        return;
    // The page goes first, because its closing messages still run through the map. In the other
    // order the window would be left holding a pointer to freed memory. A null hwnd_ means that
    // the page is already gone.
    if (map->hwnd_)
        (map->ip_ ? map->ip_ : GetCOREInterface())->DeleteRollupPage(map->hwnd_);
    delete map;
}
