// The light meter's host object, its block and rollout, and RendPlane.
#include "light_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/scripting.h>
#include <plugin_entry.h>

namespace LumoLightMeter {

namespace {

// The name pointers are stored, not copied, so they must outlive the descriptor; the string
// literals below do. T needs a default constructor, which Create calls for each new object.
template <class T>
class ComponentDesc : public ClassDesc2 {
  public:
    ComponentDesc(const char* name, const char* internal, SClass_ID sc, Class_ID id, int isPublic)
        : name_(name), internal_(internal), sc_(sc), id_(id), public_(isPublic) {}
    int IsPublic() override { return public_; }
    Animatable* Create(BOOL) override { return new T; }
    const char* ClassName() override { return name_; }
    const char* InternalName() override { return internal_; }
    SClass_ID SuperClassID() override { return sc_; }
    Class_ID ClassID() override { return id_; }
    const char* Category() override { return "Lumo"; }
    HINSTANCE HInstance() override { return hInstance; }

  private:
    const char *name_, *internal_;
    SClass_ID sc_;
    Class_ID id_;
    int public_;
};

// Objects at namespace scope in one file are initialised in the order of their definition, so the
// descriptors have to stay above the parameter block and the interface that take their address.
ComponentDesc<LightMeter> meterDesc("LumoLightMeter", "LumoLightMeter", HELPER_CLASS_ID,
                                    kLightMeterClassID, 1);
ComponentDesc<RendPlane> planeDesc("RendPlane", "rendplane", GEOMOBJECT_CLASS_ID, kRendPlaneClassID,
                                   0);

// One accessor serves both parameters of every meter, since it holds just the two ids and gets the
// owner with each call.
CBaseComponent::MinMaxConstrain minMax(kMin, kMax);

// A single instance handles the rollouts of all meters. It must therefore stay without state and
// find its meter from the map on each message; it is a static object, hence the empty DeleteThis.
class LightMeterDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
};
LightMeterDlgProc meterDlgProc;

ParamDef floatSpinner(ParamID id, const char* name, double def, int edit, int spin) {
    return Param(id, name, TYPE_FLOAT, 0, 0)
        .def(def)
        .range(0, 1e7)
        .spinner(EDITTYPE_FLOAT, edit, spin, SPIN_AUTOSCALE)
        .fixedIds();
}
// The lower limit of 2 is the fewest points per side that buildGridMesh accepts. The default of 3
// gives 9 points, 4 cells and 8 faces, and the upper limit of 1000 gives a million points and
// 1,996,002 faces.
ParamDef intSpinner(ParamID id, const char* name, int edit, int spin) {
    return Param(id, name, TYPE_INT, 0, 0)
        .def(3)
        .range(2, 1000)
        .spinner(EDITTYPE_INT, edit, spin, SPIN_AUTOSCALE)
        .fixedIds();
}
ParamDef check(ParamID id, const char* name, int def, int control) {
    return Param(id, name, TYPE_BOOL, 0, 0).def(def).checkBox(control).fixedIds();
}
ParamDef table(ParamID id, const char* name, ParamType2 type) {
    return Param(id, name, type, 0, 0).table(0);
}

// P_AUTO_CONSTRUCT lets the LightMeter constructor create this block through meterDesc. The
// control ids here must match those in meterControls, and the combo box entries are string ids 102
// to 105, so "dispvalue" counts from 0 for total illuminance to 3 for the day light factor.
// Because the rollout names meterDlgProc, BeginEditParams uses that one and not the component's
// default procedure.
ParamBlockDesc2 meterParams(1, "LightMeterPB", 0, &meterDesc, P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
                            Rollout{kMeterDialog, 0, 0, 0, &meterDlgProc},
                            {check(kActive, "active", 1, 1008),
                             floatSpinner(kWidth, "width", 0, 1000, 1002),
                             floatSpinner(kLength, "length", 0, 1001, 1003),
                             intSpinner(kWSegs, "wsegs", 1004, 1006),
                             intSpinner(kLSegs, "lsegs", 1005, 1007),
                             check(kOrient, "orient", 1, 1009),
                             check(kColors, "colors", 1, 1010),
                             check(kText, "text", 1, 1011),
                             check(kLog, "log", 0, kLogCheck),
                             floatSpinner(kMin, "min", 0, 1012, 1017).pAccessor(&minMax),
                             floatSpinner(kMax, "max", 10000, 1016, 1018).pAccessor(&minMax),
                             Param(kDispValue, "dispvalue", TYPE_INT, 0, 0)
                                 .def(0)
                                 .comboBox(kDispValueList, {102, 103, 104, 105})
                                 .fixedIds(),
                             table(kTotal, "total", TYPE_FLOAT),
                             table(kDirect, "direct", TYPE_FLOAT),
                             table(kIndirect, "indirect", TYPE_FLOAT),
                             table(kDaylight, "daylight", TYPE_FLOAT),
                             table(kTotalDir, "total_dir", TYPE_POINT3),
                             table(kDirectDir, "direct_dir", TYPE_POINT3),
                             table(kIndirectDir, "indirect_dir", TYPE_POINT3),
                             Param(kNodeName, "", TYPE_STRING, 0, 0).defText("")});

// Function 0 "Calculate" (no arguments), function 1 "SaveCSV" ("filename": a string).
FPInterfaceDesc meterInterface(kLightMeterInterfaceID, "LumoLightMeterMixinInterface", 0,
                               &meterDesc, FP_MIXIN, {},
                               {{0, "Calculate", TYPE_VOID, 0, {}},
                                {1, "SaveCSV", TYPE_VOID, 0, {{"filename", TYPE_STRING}}}});

using win::ControlKind;
// Ids 102 to 105 are the combo box entries listed in meterParams; reordering them there changes
// what a stored "dispvalue" means.
const win::StringResource strings[] = {
    {1, "Lumo Light Meter"},       {102, "Total illuminance"}, {103, "Direct illuminance"},
    {104, "Indirect illuminance"}, {105, "Day light factor"},
};
// Each edit field and its spinner carry the pair of ids given to one parameter in meterParams.
// Controls with id -1 are never looked up, whereas the Min and Max labels have ids of their own
// because updateColorScaleControls has to grey them.
const win::ControlTemplate meterControls[] = {
    {1008, ControlKind::CheckBox, "Active", false, false, {6, 4, 60, 10}},
    {-1, ControlKind::GroupBox, "Dimensions", false, false, {4, 16, 100, 62}},
    {-1, ControlKind::Static, "Width", false, false, {8, 26, 40, 8}},
    {1000, ControlKind::Edit, "", false, false, {50, 26, 34, 10}},
    {1002, ControlKind::Spinner, "", false, false, {86, 26, 8, 10}},
    {-1, ControlKind::Static, "Length", false, false, {8, 38, 40, 8}},
    {1001, ControlKind::Edit, "", false, false, {50, 38, 34, 10}},
    {1003, ControlKind::Spinner, "", false, false, {86, 38, 8, 10}},
    {-1, ControlKind::Static, "Width segs", false, false, {8, 50, 40, 8}},
    {1004, ControlKind::Edit, "", false, false, {50, 50, 34, 10}},
    {1006, ControlKind::Spinner, "", false, false, {86, 50, 8, 10}},
    {-1, ControlKind::Static, "Length segs", false, false, {8, 62, 40, 8}},
    {1005, ControlKind::Edit, "", false, false, {50, 62, 34, 10}},
    {1007, ControlKind::Spinner, "", false, false, {86, 62, 8, 10}},
    {-1, ControlKind::GroupBox, "Preview", false, false, {2, 80, 104, 102}},
    {1009, ControlKind::CheckBox, "Orientation", false, false, {8, 90, 80, 10}},
    {1011, ControlKind::CheckBox, "Viewport text", false, false, {8, 102, 80, 10}},
    {1010, ControlKind::CheckBox, "Pseudo Colors", false, false, {8, 114, 80, 10}},
    {kLogCheck, ControlKind::CheckBox, "Logarithmic", false, false, {8, 126, 80, 10}},
    {kMinLabel, ControlKind::Static, "Min", false, false, {8, 138, 20, 8}},
    {1012, ControlKind::Edit, "", false, false, {30, 138, 54, 10}},
    {1017, ControlKind::Spinner, "", false, false, {86, 138, 8, 10}},
    {kMaxLabel, ControlKind::Static, "Max", false, false, {8, 150, 20, 8}},
    {1016, ControlKind::Edit, "", false, false, {30, 150, 54, 10}},
    {1018, ControlKind::Spinner, "", false, false, {86, 150, 8, 10}},
    // 150 x 24 pixels at the dialog font's 6 x 13 pixels per 4 x 8 units.
    {kLegendPicture,
     ControlKind::Picture,
     "",
     false,
     false,
     {4, 164, 100, 15},
     nullptr,
     0,
     kLegendBitmap},
    {-1, ControlKind::Static, "Measured value", false, false, {6, 186, 80, 8}},
    {kDispValueList, ControlKind::ComboBox, "", false, false, {6, 196, 98, 60}},
    {kCalculateButton, ControlKind::Button, "Calculate", false, false, {6, 212, 98, 14}},
    {kSaveCsvButton, ControlKind::Button, "Save to CSV file", false, false, {6, 228, 98, 14}},
};
// The height leaves a small margin: the last button starts at 228 and is 14 high, so it ends at
// 242 of 246 units.
const win::DialogTemplate dialogs[] = {
    {kMeterDialog, "", meterControls, int(std::size(meterControls)), 108, 246}};

// The legend's pixels, the display's own ramp across its width; filled when the module loads,
// before anyone can ask for the bitmap.
DWORD legendPixels[kLegendWidth * kLegendHeight];
// The variable exists to run the lambda during static initialisation; its value is not used.
[[maybe_unused]] const bool legendFilled = [] {
    for (int x = 0; x < kLegendWidth; ++x) {
        // Dividing by the width less one makes the first column exactly 0 and the last exactly 1,
        // so both ends of the ramp are shown.
        const Point3 c = rampColour(float(x) / float(kLegendWidth - 1));
        // Clamped before scaling, so a ramp value outside 0 to 1 cannot spill into a neighbouring
        // colour channel. 0.5 becomes 127.5 and rounds to 128.
        const auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (int y = 0; y < kLegendHeight; ++y)
            legendPixels[y * kLegendWidth + x] = RGB(byte(c.x), byte(c.y), byte(c.z));
    }
    return true;
}();
const win::BitmapResource bitmaps[] = {{kLegendBitmap, kLegendWidth, kLegendHeight, legendPixels}};
// The string count follows its array, but the counts of dialogs and bitmaps are written by hand
// and must be raised when an entry is added.
const win::ResourceTable resources = {strings, int(std::size(strings)), dialogs, 1, bitmaps, 1};

// Gives null for a missing map, a missing block or an owner of another class, which the dialog
// procedure treats as a message not handled.
LightMeter* ownerOf(IParamMap2* map) {
    IParamBlock2* pb = map ? map->GetParamBlock() : nullptr;
    return pb ? dynamic_cast<LightMeter*>(pb->GetOwner()) : nullptr;
}

// The node whose object is `meter`: the dependents answer the node-handle query.
INode* nodeOf(LightMeter* meter) {
    // The address of handle travels as the message's part id, and a dependent node writes its
    // handle through it. It starts at 0 so that no answer can be told from a real handle.
    ULONG handle = 0;
    meter->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
    return handle ? GetCOREInterface()->GetINodeByHandle(handle) : nullptr;
}

INT_PTR LightMeterDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND, UINT msg, WPARAM wParam,
                                   LPARAM) {
    LightMeter* meter = ownerOf(map);
    if (!meter)
        return FALSE;
    // The controls are greyed once when the rollout opens; later changes reach them through
    // NotifyRefChanged.
    if (msg == WM_INITDIALOG) {
        meter->updateColorScaleControls();
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    // The low word is the control id. TRUE is returned for any command, even one that OnCommand
    // ignores.
    meter->OnCommand(LOWORD(wParam));
    return TRUE;
}

}  // namespace

// The table sits in the unnamed namespace, so this function is how code outside it, such as the
// macro at the end, reaches it.
const win::ResourceTable& meterResources() {
    return resources;
}

ClassDesc2* GetLightMeterDesc() {
    return &meterDesc;
}
ClassDesc2* GetRendPlaneDesc() {
    return &planeDesc;
}

ClassDesc2* RendPlane::GetComponentClassDesc() {
    return &planeDesc;
}

void RendPlane::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) {
    box = Box3(Point3(-width / 2, -length / 2, -0.1f), Point3(width / 2, length / 2, -0.1f));
}

// Builds once and keeps the result: the sizes and segment counts must be set before the first
// call, as later changes have no effect while the mesh has faces. With fewer than 2 points on a
// side no faces appear, and the next call tries again.
void RendPlane::BuildMesh(TimeValue) {
    if (mesh.getNumFaces() == 0)
        buildGridMesh(mesh, wsegs, lsegs, width, length);
}

LightMeter::LightMeter() {
    // Creates the block described by meterParams, so the parameters and their defaults exist as
    // soon as the meter does.
    meterDesc.MakeAutoParamBlocks(this);
}

BaseInterface* LightMeter::GetInterface(Interface_ID id) {
    // The cast is needed because the interface is a second base class, whose address within the
    // object can differ from that of the meter.
    if (id == kLightMeterInterfaceID)
        return static_cast<LumoLightMeterFPInterface*>(this);
    return CBaseComponent::GetInterface(id);
}

ClassDesc2* LightMeter::GetComponentClassDesc() {
    return &meterDesc;
}

// Rebuilds only when the segment counts or sizes differ from those of the last build, which
// builtFor_ remembers. Going from 3 to 5 width segments rebuilds; a change of "min" or "text" does
// not.
void LightMeter::BuildMesh(TimeValue) {
    if (!pblock2) {
        mesh.setNumMaps(3, true);
        return;
    }
    const Grid grid{pblock2->GetInt(kWSegs, 0), pblock2->GetInt(kLSegs, 0),
                    pblock2->GetFloat(kWidth, 0), pblock2->GetFloat(kLength, 0)};
    // The face count is tested as well, so an empty mesh is built even when the grid happens to
    // equal builtFor_. The default size of 0 x 0 still produces 8 faces, all of zero area, and so
    // is not rebuilt each time.
    if (grid == builtFor_ && mesh.getNumFaces() > 0)
        return;
    // The number of map channels is set first, because buildGridMesh then turns on and fills
    // channel 1.
    mesh.setNumMaps(3, true);
    buildGridMesh(mesh, grid.nx, grid.ny, grid.width, grid.length);
    builtFor_ = grid;
}

void LightMeter::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) {
    CBaseComponent::GetLocalBoundBox(t, node, vp, box);
    const float w = pblock2 ? pblock2->GetFloat(kWidth, 0) : 0.0f;
    const float l = pblock2 ? pblock2->GetFloat(kLength, 0) : 0.0f;
    // Replaces just the top of the base class's box with 0.15 of the plane's diagonal: a meter of
    // 30 x 40 has a diagonal of 50 and reaches up to 7.5.
    box.pmax.z = 0.15f * std::sqrt(w * w + l * l);  // the tip of the orientation arrow
}

RefResult LightMeter::NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& part,
                                       RefMessage message) {
    if (message == REFMSG_CHANGE && target == pblock2 && pblock2) {
        // Any change in the meter's own block clears coloursFor_, whichever parameter it was.
        coloursFor_ = nullptr;
        ParamID last = pblock2->LastNotifyParamID();
        // These two parameters are the ones that the greying rule reads. Without an open rollout
        // there is no map and nothing to update.
        if ((last == kColors || last == kDispValue) && pblock2->GetMap())
            updateColorScaleControls();
        return REF_SUCCEED;
    }
    return SimpleObject2::NotifyRefChanged(changeInt, target, part, message);
}

void LightMeter::updateColorScaleControls() {
    IParamMap2* map = pblock2 ? pblock2->GetMap() : nullptr;
    if (!map)
        return;
    // The scale applies only while colours are shown and the value is not the day light factor,
    // entry 3. With "colors" on, choosing entry 0 enables the controls and entry 3 greys them.
    const BOOL on = pblock2->GetInt(kColors, 0) && pblock2->GetInt(kDispValue, 0) != 3;
    for (ParamID id : {kLog, kMin, kMax})
        map->Enable(id, on);
    // The labels belong to no parameter, so the map cannot enable them by id and their windows are
    // addressed directly.
    for (int label : {kMinLabel, kMaxLabel})
        EnableWindow(GetDlgItem(map->GetHWnd(), label), on);
}

void LightMeter::OnCommand(int id) {
    if (id == kCalculateButton) {
        // A measurement needs a node; without a selection there is none to measure through.
        measureLight(GetCOREInterface()->GetSelNode(0));
    } else if (id == kSaveCsvButton) {
        saveCsvFromDialog();
    }
}

// The button's counterpart of SaveCSV: it asks for the path and reports a failed open in a message
// box, where SaveCSV throws a script error.
void LightMeter::saveCsvFromDialog() {
    // Starts empty because the dialog reads this buffer as the initial file name before writing
    // the chosen path into it; nMaxFile tells it the buffer's size.
    char path[255] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    // The filter is a pair of description and pattern, each ended by a zero. The literal's own
    // final zero supplies the second one that closes the list.
    ofn.lpstrFilter = "*.csv\0*.csv\0";
    // Appended when the user types a name without an extension, so "hall" becomes "hall.csv".
    ofn.lpstrDefExt = "csv";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    // Zero means cancelled or failed; returning here leaves the disk untouched.
    if (!GetSaveFileNameA(&ofn))
        return;
    FILE* file = std::fopen(path, "w");
    if (!file) {
        MessageBoxA(nullptr, "Can't open the file for writing", "LumoLightMeter", MB_OK);
        return;
    }
    writeLightMeterCsv(this, file);
    std::fclose(file);
}

// The scripted route. Unlike the button, which takes the first selected node, it finds the node
// through the meter's dependents, and returns silently when the meter is in no node.
void LightMeter::Calculate() {
    INode* node = nodeOf(this);
    if (!node)
        return;
    INodeTab instances;
    // The count includes the node itself, so more than 1 means that the meter is shared and the
    // choice of node is ambiguous. The message is only a warning: the measurement still runs,
    // through the node found above.
    if (IInstanceMgr::GetInstanceMgr()->GetInstances(*node, instances) > 1)
        host::ListenerPrint(
            "More than one nodes are attached to the LightMeter instance, please invoke through "
            "the user interface.\n");
    measureLight(node);
}

void LightMeter::SaveCSV(const char* filename) {
    // A null or empty name is ignored without an error; _dispatch_fn relies on this when a script
    // passes no argument.
    if (!filename || !*filename)
        return;
    FILE* file = std::fopen(filename, "w");
    // Thrown while no file is open, so there is nothing to close on this path.
    if (!file)
        throw host::ScriptRuntimeError("Can't open the file for writing");
    writeLightMeterCsv(this, file);
    std::fclose(file);
}

FPInterfaceDesc* LumoLightMeterFPInterface::GetDesc() {
    return &meterInterface;
}

// The case numbers must match the function ids in meterInterface. FPS_OK says that the function
// was called, not that it did anything: Calculate without a node and SaveCSV without a name report
// it too.
FPStatus LumoLightMeterFPInterface::_dispatch_fn(FunctionID fid, TimeValue, FPValue&, FPParams* p) {
    switch (fid) {
        case 0:
            Calculate();
            return FPS_OK;
        case 1:
            // The count is checked before the first parameter is read, and an absent one is passed
            // on as an empty name.
            SaveCSV(p && p->Count() > 0 ? p->params[0].s.c_str() : "");
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
    }
}

}  // namespace LumoLightMeter

// Stands outside the namespace, which is why the function is named in full.
LUMO_RESOURCE_TABLE(LumoLightMeter::meterResources())
