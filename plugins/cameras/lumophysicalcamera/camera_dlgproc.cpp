/*
 * Drives the camera's rollout dialogs from its parameter block. One shared procedure object holds
 * the current camera, set through SetThing, and DlgProc turns window messages into work on it:
 * opening a rollout refreshes which controls are live, and a button click writes a guessed lens
 * shift or a chosen lens file into the block. Until a camera is set, DlgProc handles no message.
 * The shift guesses depend on a transform alone and need no dialog.
 */
#include "camera_dlgproc.h"

#include <cmath>
#include <cstdio>

#include "camera_create.h"
#include "lumo_camera.h"
#include "resource.h"

LumoCameraDlgProc& LumoCameraDlgProc::instance() {
    static LumoCameraDlgProc proc;
    return proc;
}

// The cast yields null for a null or an object of another class, and DlgProc then returns FALSE
// for every message.
void LumoCameraDlgProc::SetThing(ReferenceTarget* m) {
    camera = dynamic_cast<LumoCamera*>(m);
}

namespace {

// s sqrt(Q) / sqrt(1 - Q); a frame whose axis lies in the horizontal plane (Q = 1) has no
// finite shift and gets none.
float shiftFor(double q, bool positive) {
    // Written with negations so that a NaN, which fails both comparisons, also ends here.
    if (!(q < 1) || !(q >= 0))
        return 0;
    double s = positive ? 1 : -1;
    return float(s * std::sqrt(q) / std::sqrt(1 - q));
}

}  // namespace

// With unit-length rows, 1 - Q is the squared vertical part of the y axis. A y row of (0, 0.6,
// 0.8) gives Q = 0.36 and a shift of 0.6 / 0.8 = 0.75, positive when z.z is below zero.
float guessVerticalShift(const Matrix3& tm) {
    Point3 y = tm.GetRow(1), z = tm.GetRow(2);
    return shiftFor(double(y.x) * y.x + double(y.y) * y.y, z.z < 0);
}

// Builds one candidate against each horizontal world axis and keeps the smaller in magnitude. An x
// row of (0.8, 0.6, 0) gives 0.8 / 0.6 = 1.33 and 0.6 / 0.8 = 0.75, so the second wins, positive
// only when z.x * z.y is above zero.
float guessHorizontalShift(const Matrix3& tm) {
    Point3 x = tm.GetRow(0), z = tm.GetRow(2);
    double q1 = double(x.x) * x.x + double(x.z) * x.z;
    double q2 = double(x.y) * x.y + double(x.z) * x.z;
    double p = double(z.x) * z.y;
    float g1 = shiftFor(q1, p < 0);
    float g2 = shiftFor(q2, p > 0);
    return std::fabs(g2) > std::fabs(g1) ? g1 : g2;
}

namespace {

void enableControl(HWND dialog, int id, bool on) {
    if (HWND c = GetDlgItem(dialog, id))
        EnableWindow(c, on ? TRUE : FALSE);
}

void showControl(HWND dialog, int id, bool on) {
    if (HWND c = GetDlgItem(dialog, id))
        ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}

// The lens file through the host's open-file dialog, starting from the current one.
void browseLensFile(LumoCamera& camera, HWND owner) {
    const char* current = camera.pblock->GetStr(pc_lens_file, 0);
    // The dialog reads its starting file from this buffer and writes the choice back into it, so
    // it must hold a terminated string beforehand; a longer path is cut to fit.
    std::snprintf(camera.lensPathBuffer, sizeof camera.lensPathBuffer, "%s",
                  current ? current : "");
    // Label and pattern pairs are separated by null characters. The written final null plus the
    // literal's own terminator form the double null that ends the list.
    static const char kFilter[] =
        "All lens files (*.lens;*.lxlens)\0*.lens;*.lxlens\0Lens file (*.lens)\0*.lens\0"
        "Lumo lens file (*.lxlens)\0*.lxlens\0All files (*.*)\0*.*\0";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = camera.lensPathBuffer;
    ofn.nMaxFile = sizeof camera.lensPathBuffer;
    ofn.lpstrTitle = "Choose lens file";
    ofn.Flags = OFN_FILEMUSTEXIST;
    // Cancelling or a failed dialog leaves the block's path as it was.
    if (!GetOpenFileNameA(&ofn))
        return;
    camera.pblock->SetValue(pc_lens_file, 0, camera.lensPathBuffer);
    if (IParamMap2* map = camera.pblock->GetMap(pc_map_basic))
        map->Invalidate(pc_lens_file);
}

}  // namespace

void LumoCamera::showTargetDistance(float d) {
    IParamMap2* map = pblock->GetMap(pc_map_basic);
    if (map && map->GetHWnd())
        SetDlgItemTextA(map->GetHWnd(), IDC_TDIST_TEXT, FormatUniverseValue(d).c_str());
}

void LumoCamera::updateDialogState(TimeValue t, IParamMap2* map) {
    if (!map || !map->GetHWnd())
        return;
    HWND hw = map->GetHWnd();
    IParamBlock2* pb = pblock;
    if (map->GetMapID() == pc_map_distortion) {
        // Type 2 takes a lens file, type 3 a texture, and the types below 2 the numeric amount.
        int d = pb->GetInt(pc_distortion_type, t);
        enableControl(hw, IDC_LENS_FILE_BUTTON, d == 2);
        enableControl(hw, IDC_LENS_FILE_EDIT, d == 2);
        map->Enable(pc_lens_file, d == 2);
        enableControl(hw, IDC_DISTORTION_LABEL, d < 2);
        map->Enable(pc_distortion, d < 2);
        enableControl(hw, IDC_DIST_MAP_LABEL, d == 3);
        map->Enable(pc_distortion_map, d == 3);
        return;
    }
    if (map->GetMapID() != pc_map_basic)
        return;
    // The camera being created takes its kind from the creation: no switching mid-way.
    bool creating = cameraBeingCreated() == this;
    map->Enable(pc_targeted, !creating);
    enableControl(hw, IDC_TARGETED_LABEL, !creating);
    bool targeted = pb->GetInt(pc_targeted, 0) != 0;
    showControl(hw, IDC_TDIST_EDIT, !targeted);
    showControl(hw, IDC_TDIST_SPIN, !targeted);
    showControl(hw, IDC_TDIST_TEXT, targeted);
    // The distance is shown at the host's current time; t serves only when there is no interface.
    if (targeted) {
        Interface* ip = GetCOREInterface();
        showTargetDistance(GetTDist(ip ? ip->GetTime() : t));
    }
    // The same type values select the shutter formula in fillCameraParams, so the two must change
    // together.
    int type = pb->GetInt(pc_type, t);
    map->Enable(pc_shutter_speed, type == 0);
    enableControl(hw, IDC_SHUTTER_SPEED_LABEL, type == 0);
    map->Enable(pc_shutter_angle, type == 1);
    map->Enable(pc_shutter_offset, type == 1);
    enableControl(hw, IDC_SHUTTER_ANGLE_LABEL, type == 1);
    enableControl(hw, IDC_SHUTTER_OFFSET_LABEL, type == 1);
    map->Enable(pc_latency, type == 2);
    enableControl(hw, IDC_LATENCY_LABEL, type == 2);
    map->Enable(pc_lens_shift, pb->GetInt(pc_lens_shift_auto, t) == 0);
    map->Enable(pc_vignetting_amount, pb->GetInt(pc_vignetting, t) != 0);
    int preset = pb->GetInt(pc_whiteBalance_preset, t);
    // Preset 7 is the one driven by temperature; the others leave the colour editable instead.
    map->Enable(pc_temperature, preset == 7);
    map->Enable(pc_whiteBalance, preset != 7);
    bool fov = pb->GetInt(pc_specify_fov, t) != 0;
    map->Enable(pc_fov, fov);
    map->Enable(pc_focal_length, !fov);
}

INT_PTR LumoCameraDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                                   LPARAM) {
    if (msg == WM_INITDIALOG && camera) {
        camera->updateDialogState(t, map);
        return TRUE;
    }
    if (msg != WM_COMMAND || !camera || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    int id = LOWORD(wParam);
    if (id == IDC_LENS_FILE_BUTTON && map && map->GetMapID() == pc_map_distortion) {
        browseLensFile(*camera, hWnd);
        return TRUE;
    }
    if (id != IDC_GUESS_VERT && id != IDC_GUESS_HORIZ)
        return FALSE;
    Interface* ip = GetCOREInterface();
    // The guess needs a transform, taken from the selected node. With none or several selected,
    // nothing is written.
    if (!ip || ip->GetSelNodeCount() != 1)
        return FALSE;
    Matrix3 tm = ip->GetSelNode(0)->GetNodeTM(t);
    if (id == IDC_GUESS_VERT)
        camera->pblock->SetValue(pc_lens_shift, t, guessVerticalShift(tm));
    else
        camera->pblock->SetValue(pc_lens_horShift, t, guessHorizontalShift(tm));
    return TRUE;
}
