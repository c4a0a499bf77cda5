// Class descriptors: what a plug-in library registers for each class it adds to the host,
// and the host's directory of the classes that loaded libraries registered.
#pragma once

#include <vector>

#include <windows.h>

#include "host/ref.h"

class ParamBlockDesc2;
class IParamMap2;
class FPInterfaceDesc;

class ClassDesc {
  public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    // A new object of the class; `loading` is set when a scene file is about to fill it in.
    virtual Animatable* Create(BOOL loading = FALSE) = 0;
    virtual int BeginCreate(Interface*) { return 0; }
    virtual int EndCreate(Interface*) { return 0; }
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    // Whether the class's create button is enabled for the current scene.
    virtual BOOL OkToCreate(Interface*) { return TRUE; }
    virtual DWORD InitialRollupPageState() { return 0x7fffffff; }
    virtual const char* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }

    // Parameter-block descriptors of the class (ClassDesc2 keeps them).
    virtual int NumParamBlockDescs() { return 0; }
    virtual ParamBlockDesc2* GetParamBlockDesc(int) { return nullptr; }
    virtual ParamBlockDesc2* GetParamBlockDescByID(BlockID) { return nullptr; }
    virtual void AddParamBlockDesc(ParamBlockDesc2*) {}

    // Interfaces the class publishes on its descriptor (static function interfaces, class
    // kinds such as a natural light's), by two-part id; none unless the class has some.
    virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }

    // The function-publishing interfaces the class registered, in the order they were added
    // (an interface already added is not added again); not owned.
    void AddInterface(FPInterfaceDesc* desc);
    int NumInterfaces() const { return static_cast<int>(interfaces_.size()); }
    FPInterfaceDesc* GetInterfaceAt(int i) const {
        return i >= 0 && i < NumInterfaces() ? interfaces_[std::size_t(i)] : nullptr;
    }

  private:
    std::vector<FPInterfaceDesc*> interfaces_;
};

class ParamDlg;
class IMtlParams;
class ReferenceTarget;

class ClassDesc2 : public ClassDesc {
  public:
    int NumParamBlockDescs() override { return static_cast<int>(pbDescs_.size()); }
    ParamBlockDesc2* GetParamBlockDesc(int i) override;
    ParamBlockDesc2* GetParamBlockDescByID(BlockID id) override;
    // Called by each ParamBlockDesc2 that names this descriptor, while it is built.
    void AddParamBlockDesc(ParamBlockDesc2* pbd) override { pbDescs_.push_back(pbd); }

    // Builds every auto-construct block of the class and sets it as the owner's reference.
    virtual void MakeAutoParamBlocks(ReferenceMaker* owner);
    // Opens a rollout for each auto-UI block of `owner` that has a dialog.
    virtual void BeginEditParams(IObjParam* ip, ReferenceMaker* owner, ULONG flags,
                                 Animatable* prev);
    // Closes the rollouts that BeginEditParams opened.
    virtual void EndEditParams(IObjParam* ip, ReferenceMaker* owner, ULONG flags, Animatable* next);
    // Refreshes the controls of the open rollout of block `pbd` (all blocks when null) that
    // show parameter `id` (every parameter when -1).
    virtual void InvalidateUI(ParamBlockDesc2* pbd = nullptr, ParamID id = -1, int tabIndex = -1);
    // The open parameter map of block `pbd`, or null.
    IParamMap2* GetParamMap(ParamBlockDesc2* pbd);
    // Sets every parameter of the owner's blocks back to its default.
    virtual void Reset(ReferenceMaker* owner, BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE);
    // The material editor's dialog of `owner`: one rollout per map of each auto-UI block,
    // from the map's dialog in this class's module, handled by the map's user procedure,
    // whose Update is called once the rollout shows the block. Null without any rollout.
    ParamDlg* CreateParamDlgs(HWND editor, IMtlParams* params, ReferenceTarget* owner);

  private:
    std::vector<ParamBlockDesc2*> pbDescs_;
    std::vector<IParamMap2*> openMaps_;
};

namespace host {

// The classes of the loaded libraries, as the host finds them by name or by identity (the
// scene loader creates objects through it).
class ClassDirectory {
  public:
    static ClassDirectory& instance();
    void add(ClassDesc* cd);
    void remove(ClassDesc* cd);
    ClassDesc* find(const char* className) const;
    ClassDesc* find(SClass_ID superClass, const Class_ID& id) const;
    const std::vector<ClassDesc*>& all() const { return classes_; }

  private:
    std::vector<ClassDesc*> classes_;
};

}  // namespace host

// A new object of a registered class (not being loaded), or null when no loaded library or
// the host registers it.
Animatable* CreateInstance(SClass_ID superClass, Class_ID id);
