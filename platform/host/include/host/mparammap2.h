// Parameter maps in the material editor: a rollout bound to a block of a map or material,
// opened on the editor's parameter interface rather than the command panel.
#pragma once

#include "host/imtl_params.h"
#include "host/iparamm2.h"

class TexDADMgr;
class MtlDADMgr;

// Opens a rollout from `dialog` bound to `block` in the material editor; null when the block
// or the template is missing. The template may be released as soon as this returns.
IParamMap2* CreateMParamMap2(MapID mapId, IParamBlock2* block, IMtlParams* mtlParams,
                             HINSTANCE module, HWND editor, TexDADMgr* texDad, MtlDADMgr* mtlDad,
                             const win::DialogTemplate* dialog, const char* title, DWORD flags,
                             ParamMap2UserDlgProc* proc = nullptr, HWND oldRollup = nullptr,
                             int category = ROLLUP_CAT_STANDARD);
// Closes the rollout and frees the map.
void DestroyMParamMap2(IParamMap2* map);
