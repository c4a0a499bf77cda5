/*
 * Builds the material editor's rollouts and handles their special controls. One parameter map is
 * made per rollout, and its index selects the block's map, the title and the dialog procedure
 * together. The options procedure lets the user pick the prepass file and writes the name to the
 * parameter block, while the file controls are enabled from the prepass mode stored in that same
 * block.
 */
#include "lumofastsss2_dlg.h"

#include <host/mparammap2.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>
#include <win/commdlg.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "lumofastsss2_mtl.h"
#include "skeleton_texmap.h"

namespace LumoUtils {

namespace {

// Both procedures hold no state and their DeleteThis is empty, so one static object can serve
// several open dialogs.
SkelTexDlgProc_diffuseSSS diffuseSSSProc;
SkelTexDlgProc_options optionsProc;

const char* const kRolloutTitles[kFastSSS2Maps] = {"General parameters",
                                                   "Diffuse and sub-surface scattering layers",
                                                   "Specular layer", "Options", "Maps"};
// The position is the map ID: the options procedure stands at 3, the ID it tests for when its
// dialog opens.
ParamMap2UserDlgProc* const kProcs[kFastSSS2Maps] = {nullptr, &diffuseSSSProc, nullptr,
                                                     &optionsProc, nullptr};

}  // namespace

void enablePrepassFileControls(IParamMap2* map, IParamBlock2* block) {
    if (!map || !block)
        return;
    BOOL on = block->GetInt(sss_prepass_mode, 0) > 0;
    map->Enable(sss_prepass_fileName, on);
    // The browse button is an ordinary window control, not a parameter, so it is switched through
    // its handle.
    if (HWND browse = GetDlgItem(map->GetHWnd(), kPrepassBrowseId))
        EnableWindow(browse, on);
}

INT_PTR SkelTexDlgProc_diffuseSSS::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM,
                                           LPARAM) {
    if (msg == WM_INITDIALOG)
        SetDlgItemTextA(hWnd, kScatterRadiusLabelId,
                        (std::string("scatter radius (in cm)") + std::string(56, '.')).c_str());
    return 0;
}

INT_PTR SkelTexDlgProc_options::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg,
                                        WPARAM wParam, LPARAM) {
    IParamBlock2* block = map ? map->GetParamBlock() : nullptr;
    if (msg == WM_INITDIALOG) {
        if (block && block->GetOwner() && map->GetMapID() == 3)
            enablePrepassFileControls(map, block);
        return 0;
    }
    // A high word of 0 is the button's click notification; other notifications are ignored.
    if (msg != WM_COMMAND || LOWORD(wParam) != kPrepassBrowseId || HIWORD(wParam) != 0 || !block)
        return 0;
    int mode = block->GetInt(sss_prepass_mode, 0);
    if (mode == 0)
        return 0;
    char name[512] = {};
    if (const char* current = block->GetStr(sss_prepass_fileName, 0))
        std::strncpy(name, current, 511);
    // The filter is a list of label and pattern pairs that must end in two nulls: the written one
    // and the one the literal adds.
    static const char filter[] =
        "LumoFastSSS2 illumination map (*.lxsssmap)\0*.lxsssmap\0All files (*.*)\0*.*\0";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hWnd;
    ofn.hInstance = hInstance;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = "Choose LumoFastSSS2 illuminance map file";
    ofn.lpstrDefExt = "lxsssmap";
    ofn.Flags = mode == 1 ? OFN_OVERWRITEPROMPT : 0;
    // Mode 2 reads an existing file and gets the open dialog; mode 1 writes one, so it gets the
    // save dialog with the overwrite prompt. Cancelling leaves the stored name alone.
    BOOL chosen = mode == 2 ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    if (chosen) {
        block->SetValue(sss_prepass_fileName, 0, name);
        map->Invalidate(sss_prepass_fileName);
    }
    return 0;
}

FastSSS2ParamDlg::FastSSS2ParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params)
    : thing_(thing) {
    IParamBlock2* block = thing_ ? thing_->GetParamBlock(0) : nullptr;
    for (int i = 0; i < kFastSSS2Maps; ++i) {
        win::DialogTemplate* dialog = Pb2TemplateGenerator::GenerateTemplate(
            i, block, "LumoFastSSS2 Parameters", kSkeletonRolloutWidth);
        maps_[i] = CreateMParamMap2(i, block, params, hInstance, editor, nullptr, nullptr, dialog,
                                    kRolloutTitles[i], 0, kProcs[i], nullptr, 4000);
        Pb2TemplateGenerator::ReleaseDlgTemplate(dialog);
    }
}

Class_ID FastSSS2ParamDlg::ClassID() {
    return kFastSSS2ClassID;
}

// The rollouts are kept and only pointed at the new material's block, or at none for a null
// material.
void FastSSS2ParamDlg::SetThing(ReferenceTarget* m) {
    thing_ = m;
    for (IParamMap2* map : maps_)
        if (map)
            map->SetParamBlock(m ? m->GetParamBlock(0) : nullptr);
}

void FastSSS2ParamDlg::DeleteThis() {
    // Deleting the object must come last, and it means the dialog has to be created with new, as
    // CreateParamDlg does.
    for (IParamMap2*& map : maps_)
        if (map) {
            DestroyMParamMap2(map);
            map = nullptr;
        }
    delete this;
}

}  // namespace LumoUtils
