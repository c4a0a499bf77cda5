// Creating the suite's lights by mouse: the light class's command mode (a click places a free
// light; with a target, a drag places the target and a click ends it) and the plain create
// callback the host's default creation uses. What differs per light is its start step.
#pragma once

#include <host/interface.h>
#include <host/mouse_create.h>

class GenLight;
class INode;

namespace LumoUtils {

class LightCreateMode : public CommandMode, public MouseCallBack {
  public:
    LightCreateMode(int id, const char* holdName) : id_(id), holdName_(holdName) {}
    int Class() override { return CREATE_COMMAND; }
    int ID() override { return id_; }
    MouseCallBack* MouseProc(int* numPoints) override {
        *numPoints = 1000;
        return this;
    }
    ChangeForegroundCallback* ChangeFGProc() override { return nullptr; }
    // Any mode but one that changes the selection may come back after this one.
    BOOL ChangeFG(CommandMode* old) override;
    // Entering starts a creation with a fresh light.
    void EnterMode() override { start(); }
    void ExitMode() override;
    int proc(HWND window, int msg, int point, int flags, IPoint2 m) override;

    INode* lightNode() const { return light_; }
    INode* targetNode() const { return target_; }

  protected:
    // The light's own start: a fresh object with its rollouts open for creation; whether it
    // is made with a target.
    virtual GenLight* newLight() = 0;
    virtual bool wantsTarget(GenLight* light) = 0;
    // The light is made (with its target placed), just before its hold is accepted.
    virtual void placed(INode* /*light*/) {}

  private:
    void start();
    int firstClick(ViewExp* vpt, IPoint2 m);
    void abortAndRestart();
    void closeRollouts(ULONG flags);
    void forgetObject();

    int id_;
    const char* holdName_;
    Interface* ip_ = nullptr;
    GenLight* object_ = nullptr;
    bool targeted_ = false;
    INode* light_ = nullptr;
    INode* target_ = nullptr;
    bool holdBegun_ = false;
    IPoint2 first_;
};

// The host's default creation: one click makes the light.
class LightCreateCallBack : public CreateMouseCallBack {
  public:
    int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
    GenLight* object = nullptr;
};

}  // namespace LumoUtils
