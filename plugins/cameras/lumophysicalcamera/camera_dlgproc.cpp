#include "camera_dlgproc.h"

#include <cmath>

#include "lumo_camera.h"
#include "resource.h"

LumoCameraDlgProc& LumoCameraDlgProc::instance() {
    static LumoCameraDlgProc proc;
    return proc;
}

void LumoCameraDlgProc::SetThing(ReferenceTarget* m) {
    camera = dynamic_cast<LumoCamera*>(m);
}

namespace {

// s sqrt(Q) / sqrt(1 - Q); a frame whose axis lies in the horizontal plane (Q = 1) has no
// finite shift and gets none.
float shiftFor(double q, bool positive) {
    if (!(q < 1) || !(q >= 0))
        return 0;
    double s = positive ? 1 : -1;
    return float(s * std::sqrt(q) / std::sqrt(1 - q));
}

}  // namespace

float guessVerticalShift(const Matrix3& tm) {
    Point3 y = tm.GetRow(1), z = tm.GetRow(2);
    return shiftFor(double(y.x) * y.x + double(y.y) * y.y, z.z < 0);
}

float guessHorizontalShift(const Matrix3& tm) {
    Point3 x = tm.GetRow(0), z = tm.GetRow(2);
    double q1 = double(x.x) * x.x + double(x.z) * x.z;
    double q2 = double(x.y) * x.y + double(x.z) * x.z;
    double p = double(z.x) * z.y;
    float g1 = shiftFor(q1, p < 0);
    float g2 = shiftFor(q2, p > 0);
    return std::fabs(g2) > std::fabs(g1) ? g1 : g2;
}

INT_PTR LumoCameraDlgProc::DlgProc(TimeValue t, IParamMap2*, HWND, UINT msg, WPARAM wParam,
                                   LPARAM) {
    if (msg != WM_COMMAND || !camera || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    int id = LOWORD(wParam);
    if (id != IDC_GUESS_VERT && id != IDC_GUESS_HORIZ)
        return FALSE;
    Interface* ip = GetCOREInterface();
    if (!ip || ip->GetSelNodeCount() != 1)
        return FALSE;
    Matrix3 tm = ip->GetSelNode(0)->GetNodeTM(t);
    if (id == IDC_GUESS_VERT)
        camera->pblock->SetValue(pc_lens_shift, t, guessVerticalShift(tm));
    else
        camera->pblock->SetValue(pc_lens_horShift, t, guessHorizontalShift(tm));
    return TRUE;
}
