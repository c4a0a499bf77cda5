// The creation mode of the fur: the create panel's fur button grows a fur object on the one
// selected mesh node at once, with no mouse input.
#pragma once

#include <host.h>

class LumoFur;

// Creation asks for no points: the fur takes its place from the source node, so the mouse
// does nothing in this mode.
class CreateFurProc : public MouseCallBack {};

class CreateFurMode : public CommandMode, public ReferenceMaker {
  public:
    static constexpr int kModeID = static_cast<int>(0xc78a3abd);
    // The host's super class of plain reference makers.
    static constexpr SClass_ID kRefMakerClassID = 0x100;

    // Creates a fur node on `source` (a child of it, with its transform), selects it, points
    // the fur at it and opens the fur's rollouts. Without a source node nothing is created.
    void Begin(INode* source, IObjParam* ip);
    // Closes the rollouts of the fur being created and forgets it and the source node.
    void End(IObjParam* ip);

    INode* sourceNode() const { return source_; }
    INode* createdNode() const { return node_; }
    LumoFur* createdFur() const { return fur_; }

    // CommandMode
    int Class() override { return CREATE_COMMAND; }
    int ID() override { return kModeID; }
    MouseCallBack* MouseProc(int* numPoints) override;
    ChangeForegroundCallback* ChangeFGProc() override;
    BOOL ChangeFG(CommandMode*) override { return TRUE; }
    void EnterMode() override {}
    void ExitMode() override {}

    // ReferenceMaker: reference 0 is the source node.
    SClass_ID SuperClassID() override { return kRefMakerClassID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                               RefMessage message) override;

  private:
    IObjParam* ip_ = nullptr;
    INode* source_ = nullptr;
    INode* node_ = nullptr;
    LumoFur* fur_ = nullptr;
    CreateFurProc proc_;
};

// The one creation mode the class descriptor starts and ends.
CreateFurMode& TheCreateFurMode();
