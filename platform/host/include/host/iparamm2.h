// Parameter maps: a rollout whose controls are bound to the parameters of one block, so the
// controls show the block's values and a user's edits set them.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "host/iparamb2.h"

class IParamMap2;

// What a class adds to a rollout beyond the bindings: it sees every message after the map.
class ParamMap2UserDlgProc {
  public:
    virtual ~ParamMap2UserDlgProc() = default;
    virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                            LPARAM lParam) = 0;
    virtual void DeleteThis() = 0;
    // The object whose rollout is open.
    virtual void SetThing(ReferenceTarget*) {}
    virtual void Update(TimeValue) {}
    virtual void Update(TimeValue t, Interval&, IParamMap2*) { Update(t); }
    virtual void SetParamBlock(IParamBlock2*) {}
};

class IParamMap2 {
  public:
    // A rollout of map `mapId` of the block: it shows the parameters of that map only.
    IParamMap2(IParamBlock2* block, ParamMap2UserDlgProc* proc, MapID mapId = 0);
    IParamMap2(const IParamMap2&) = delete;
    IParamMap2& operator=(const IParamMap2&) = delete;
    ~IParamMap2();

    HWND GetHWnd() const { return hwnd_; }
    IParamBlock2* GetParamBlock() { return block_; }
    MapID GetMapID() const { return mapId_; }
    ParamBlockDesc2* GetDesc() { return desc_; }
    // Binds the map to another block of the same descriptor and shows its values.
    void SetParamBlock(IParamBlock2* block);
    ParamMap2UserDlgProc* GetUserDlgProc() { return proc_; }
    void SetUserDlgProc(ParamMap2UserDlgProc* proc) { proc_ = proc; }
    void SetThing(ReferenceTarget* thing);

    // Enables or disables every control bound to parameter `id`.
    void Enable(ParamID id, BOOL onOff, int tabIndex = 0);
    // Shows the block's current values again (parameter `id`, or all when -1).
    void Invalidate(ParamID id = -1, int tabIndex = 0);
    // The parameter a control of the rollout is bound to, or null.
    const ParamDef* ParamForControl(int controlId) const;

    // The rollout's dialog procedure; `param` of the WM_INITDIALOG is the map.
    static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  private:
    friend IParamMap2* CreateCPParamMap2(MapID, IParamBlock2*, IObjParam*, HINSTANCE,
                                         const win::DialogTemplate*, const char*, DWORD,
                                         ParamMap2UserDlgProc*, HWND, int);
    friend void DestroyCPParamMap2(IParamMap2*);
    INT_PTR handle(UINT msg, WPARAM wParam, LPARAM lParam);
    bool shows(const ParamDef& def) const { return def.map_id == mapId_; }
    void showValue(const ParamDef& def);
    void takeValue(const ParamDef& def, HWND control);
    // Enables the controls of a switch's enable list exactly while the switch is on.
    void applyEnableList(const ParamDef& def);
    void showNodeList(const ParamDef& def, TimeValue t);
    void editNodeList(const ParamDef& def, int button, TimeValue t);
    void chooseFile(const ParamDef& def, TimeValue t);
    std::string loadString(int id) const;
    TimeValue now() const;

    IParamBlock2* block_;
    ParamBlockDesc2* desc_;
    ParamMap2UserDlgProc* proc_;
    MapID mapId_;
    HWND hwnd_ = nullptr;
    IObjParam* ip_ = nullptr;
    bool updating_ = false;  // showing values: control changes are not edits
    std::vector<std::pair<int, std::string>> pickCaptions_;  // pick buttons' texts with no node
};

// Opens a rollout of `dialogId` in the command panel bound to `block`.
IParamMap2* CreateCPParamMap2(IParamBlock2* block, IObjParam* ip, HINSTANCE module, int dialogId,
                              const char* title, DWORD flags, ParamMap2UserDlgProc* proc = nullptr,
                              HWND oldRollup = nullptr, int category = 4000);
// The same for map `mapId` of the block from a dialog template, such as a generated one; the
// map keeps no pointer to the template, which the caller may release right after.
IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* block, IObjParam* ip, HINSTANCE module,
                              const win::DialogTemplate* dialog, const char* title, DWORD flags,
                              ParamMap2UserDlgProc* proc = nullptr, HWND oldRollup = nullptr,
                              int category = 4000);
void DestroyCPParamMap2(IParamMap2* map);
