// The host's core interface: a headless scene in memory (nodes, selection, current time),
// the command-mode stack and the command panel's rollup pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/inode.h"
#include "host/ipoint2.h"

class AssetEnumCallback;
class ExclList;
class INodeTab;

// What CloneNodes makes of each node's object: a copy, or the same object (an instance).
enum CloneType { NODE_COPY = 0, NODE_INSTANCE = 1, NODE_REFERENCE = 2 };
class Texmap;
namespace host {
class EnvironmentSlot;
class EffectsSlot;
}  // namespace host

class ViewExp;

// A command mode's mouse procedure: the viewport's window, the mouse message (MOUSE_POINT,
// MOUSE_MOVE, ... of host/mouse_create.h), the click's number and the screen point. It
// answers TRUE to go on, FALSE when the mode is done.
class MouseCallBack {
  public:
    virtual ~MouseCallBack() = default;
    virtual int proc(HWND /*window*/, int /*msg*/, int /*point*/, int /*flags*/, IPoint2 /*m*/) {
        return FALSE;
    }
};
class ChangeForegroundCallback {
  public:
    virtual ~ChangeForegroundCallback() = default;
};

// A mode of the viewports' mouse (creation, selection, ...).
class CommandMode {
  public:
    virtual ~CommandMode() = default;
    virtual int Class() = 0;
    virtual int ID() = 0;
    virtual MouseCallBack* MouseProc(int* numPoints) = 0;
    virtual ChangeForegroundCallback* ChangeFGProc() = 0;
    virtual BOOL ChangeFG(CommandMode* oldMode) = 0;
    virtual void EnterMode() = 0;
    virtual void ExitMode() = 0;
};
constexpr int CREATE_COMMAND = 9;  // CommandMode::Class of creation modes
// What a mode's ChangeFGProc answers when it draws the selected objects in the foreground.
inline ChangeForegroundCallback* const CHANGE_FG_SELECTED =
    reinterpret_cast<ChangeForegroundCallback*>(1);

// Hide-by-category flags: the kinds of object the views leave out.
constexpr DWORD HIDE_OBJECTS = 0x1;
constexpr DWORD HIDE_SHAPES = 0x2;
constexpr DWORD HIDE_CAMERAS = 0x4;
constexpr DWORD HIDE_LIGHTS = 0x8;
constexpr DWORD HIDE_HELPERS = 0x10;

constexpr int ROLLUP_CAT_STANDARD = 4000;

class Modifier;

// Host folder ids of GetDir: where plug-ins keep their configuration and working files.
constexpr int HOST_PLUGCFG_DIR = 29;

// A render effect: applied by the host's renderers to the image, or a source of geometry
// (the host's hair) that a renderer asks for.
class Effect : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return RENDER_EFFECT_CLASS_ID; }
};

struct ViewParams;
struct RendParams;
struct FrameRendParams;
class Bitmap;
class DefaultLight;
class RendProgressCallback;

// A renderer plug-in, as the host keeps its current one. A render opens the renderer on a
// scene, renders one or more frames into bitmaps and closes it; a renderer that renders
// nothing this way answers 0.
class Renderer : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    virtual int Open(INode* /*scene*/, INode* /*viewNode*/, ViewParams* /*view*/,
                     RendParams& /*params*/, HWND /*window*/, DefaultLight* /*lights*/ = nullptr,
                     int /*numLights*/ = 0, RendProgressCallback* /*progress*/ = nullptr) {
        return 0;
    }
    virtual int Render(TimeValue /*t*/, Bitmap* /*to*/, FrameRendParams& /*frame*/, HWND /*window*/,
                       RendProgressCallback* /*progress*/ = nullptr,
                       ViewParams* /*view*/ = nullptr) {
        return 0;
    }
    virtual void Close(HWND /*window*/, RendProgressCallback* /*progress*/ = nullptr) {}
};

// A rollout page open in the command panel.
struct RollupPage {
    HWND window;
    std::string title;
    int category;
};

class Interface {
  public:
    Interface();
    virtual ~Interface();

    // Time
    virtual TimeValue GetTime() { return time_; }
    virtual void SetTime(TimeValue t, BOOL redraw = TRUE);
    // Animate mode: while on, setting an animatable value sets a key.
    virtual void SetAnimateButtonState(BOOL on) { animate_ = on != FALSE; }
    virtual BOOL GetAnimateButtonState() { return animate_ ? TRUE : FALSE; }
    virtual void SuspendSetKeyMode() { ++setKeySuspended_; }
    virtual void ResumeSetKeyMode() {
        if (setKeySuspended_ > 0)
            --setKeySuspended_;
    }

    // Scene
    virtual INode* GetRootNode() { return root_; }
    // A new object of a registered class (null for an unknown one), as the global
    // CreateInstance makes it.
    virtual void* CreateInstance(SClass_ID superClass, Class_ID id);
    virtual DWORD GetHideByCategoryFlags() { return hideByCategory_; }
    virtual void SetHideByCategoryFlags(DWORD flags) { hideByCategory_ = flags; }
    // A new node holding `object`, a child of the root, named after the object.
    virtual INode* CreateObjectNode(Object* object);
    // Deletes the node (its children go up to its parent); the number of nodes deleted. A
    // node of a system takes the system's other nodes along, unless overrideSlaves is set.
    // A node's target node goes with it unless another node aims at that too.
    virtual int DeleteNode(INode* node, BOOL redraw = TRUE, BOOL overrideSlaves = FALSE);
    // Gives `node` a look-at controller aimed at `target`, taking over the position and scale
    // of the controller it had. False (nothing changed) when `target` looks back at `node`.
    virtual BOOL BindToTarget(INode* node, INode* target);
    // Clones the nodes, and with each node of a system the system's other nodes, moved by
    // `offset` (world). Objects are copied or shared by `cloneType`; controllers are cloned
    // and refer to the clones of nodes cloned together. resultSource and resultTarget get
    // the originals and their clones, in the same order. False when there was nothing.
    virtual bool CloneNodes(INodeTab& nodes, Point3& offset, bool expandHierarchies = true,
                            CloneType cloneType = NODE_COPY, INodeTab* resultSource = nullptr,
                            INodeTab* resultTarget = nullptr);
    virtual INode* GetINodeByName(const char* name);
    virtual INode* GetINodeByHandle(ULONG handle);
    // Every node under the root, parents before children.
    std::vector<INode*> SceneNodes();
    // Deletes every node; the time goes back to 0.
    void ResetScene();

    // Puts the modifier on the node's stack above modifier `before` (0: on top), making the
    // node's object a derived object first when it is not one. False, and the node unchanged,
    // when the node has no object or the modifier refuses it.
    virtual bool AddModifier(INode* node, Modifier* mod, int before = 0);

    // The renderer that renders the scene; not owned. Null until one is assigned.
    virtual Renderer* GetCurrentRenderer() { return renderer_; }
    virtual void AssignCurRenderer(Renderer* renderer) { renderer_ = renderer; }
    // Fills render parameters of type `type` from the render settings (no viewport here).
    virtual void SetupRendParams(RendParams& params, ViewExp* view, int type);

    // The environment map that rays leaving the scene see: the scene holds it (a reference,
    // saved with the scene and cleared with it), and the renderer reads it while its use flag
    // is on. Setting a map switches nothing on by itself.
    virtual Texmap* GetEnvironmentMap();
    virtual void SetEnvironmentMap(Texmap* map);
    virtual BOOL GetUseEnvironmentMap() { return useEnvironmentMap_ ? TRUE : FALSE; }
    virtual void SetUseEnvironmentMap(BOOL onOff) { useEnvironmentMap_ = onOff != FALSE; }

    // Selection
    virtual int GetSelNodeCount() { return static_cast<int>(selection_.size()); }
    virtual INode* GetSelNode(int i);
    virtual void SelectNode(INode* node, int clearSel = 1);
    virtual void ClearNodeSelection(BOOL redraw = TRUE);
    bool IsSelected(INode* node) const;

    // Command modes
    virtual void PushCommandMode(CommandMode* mode);
    virtual void PopCommandMode();
    virtual void SetCommandMode(CommandMode* mode);
    virtual CommandMode* GetCommandMode();
    virtual void DeleteMode(CommandMode* mode);
    virtual void StopCreating() { stopCreatingRequests_++; }
    // Leaves the mode (null: the current one), as a right click does.
    virtual void RemoveMode(CommandMode* mode);

    // Viewports: the one of a window (here the active one, which the creation driver sets);
    // released after use. SetActiveViewport answers whether the click only activated it.
    virtual ViewExp* GetViewport(HWND window);
    virtual void ReleaseViewport(ViewExp* view);
    virtual BOOL SetActiveViewport(HWND window);
    void SetActiveViewExp(ViewExp* view) { activeView_ = view; }
    int OpenViewports() const { return openViewports_; }
    // Sets the node's transform relative to the construction plane (the world's XY plane).
    virtual void SetNodeTMRelConstPlane(INode* node, const Matrix3& tm);
    int StopCreatingRequests() const { return stopCreatingRequests_; }

    // Rollup pages of the command panel: a dialog of the module, created under the panel.
    virtual HWND AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title,
                               LPARAM param = 0, DWORD flags = 0,
                               int category = ROLLUP_CAT_STANDARD);
    virtual HWND AddRollupPage(HINSTANCE module, const win::DialogTemplate* dialog, DLGPROC proc,
                               const char* title, LPARAM param = 0, DWORD flags = 0,
                               int category = ROLLUP_CAT_STANDARD);
    virtual void DeleteRollupPage(HWND page);
    const std::vector<RollupPage>& RollupPages() const { return rollups_; }

    // The scene file open now ("" for none): relative file names of the scene resolve
    // against its folder.
    virtual const MSTR& GetCurFilePath() { return curFilePath_; }
    void SetCurFilePath(const MSTR& path) { curFilePath_ = path; }
    // Lists the files of every object of the scene (see host/assetmanagement.h).
    void EnumAuxFiles(AssetEnumCallback& callback, DWORD flags);

    // A host folder by its id (HOST_PLUGCFG_DIR, ...), as a Windows drive path; "" for an
    // unknown id.
    virtual const char* GetDir(int which);

    // Render effects, in the scene's order; the scene owns them.
    virtual int NumEffects();
    virtual Effect* GetEffect(int i);
    virtual void AddEffect(Effect* effect);
    // The exclusion-list dialog on `list` (with the illumination and shadow options when
    // `doShadows` is set): TRUE when the user confirmed it. Headless, it answers through the
    // hook set with host::SetExclusionListDialogAnswer; without one it is cancelled and the
    // list stays as it was.
    virtual int DoExclusionListDialog(ExclList* list, BOOL doShadows = TRUE);

    virtual void RedrawViews(TimeValue, DWORD = 0) { ++redraws_; }
    int RedrawCount() const { return redraws_; }

  private:
    void forgetNode(INode* node);

    TimeValue time_ = 0;
    bool animate_ = false;
    int setKeySuspended_ = 0;
    INode* root_;
    std::vector<INode*> selection_;
    std::vector<CommandMode*> modes_;
    std::vector<RollupPage> rollups_;
    int stopCreatingRequests_ = 0;
    int redraws_ = 0;
    ViewExp* activeView_ = nullptr;
    int openViewports_ = 0;
    Renderer* renderer_ = nullptr;
    MSTR curFilePath_;
    std::unique_ptr<host::EnvironmentSlot> environment_;
    std::unique_ptr<host::EffectsSlot> effects_;
    bool useEnvironmentMap_ = false;
    DWORD hideByCategory_ = 0;
};

// The host's instance manager: which nodes show the same object.
class IInstanceMgr {
  public:
    static IInstanceMgr* GetInstanceMgr();
    // The nodes whose object is the node's own, the node among them; their count.
    unsigned GetInstances(INode& node, INodeTab& instances);
};

// The one interface of the running host.
Interface* GetCOREInterface();
// A core interface the host (or a plug-in) published by its id; null when none is.
BaseInterface* GetCOREInterface(Interface_ID id);

namespace host {
// Publishes a core interface under its GetID(), replacing one published with that id before;
// not owned. Unpublishing forgets it when it is the one published.
void RegisterCOREInterface(BaseInterface* fpi);
void UnregisterCOREInterface(BaseInterface* fpi);

// What the headless exclusion-list dialog does: the hook edits the list as a user would and
// answers TRUE for OK. An empty function restores the default (cancel, list unchanged).
using ExclusionListAnswer = std::function<int(ExclList& list, BOOL doShadows)>;
void SetExclusionListDialogAnswer(ExclusionListAnswer answer);
}  // namespace host
