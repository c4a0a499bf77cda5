// Push buttons a generated rollout shows besides its block's controls, for rollouts that open
// the host's exclusion-list dialog. Each class's control id comes from the file's control-id
// counter, after the ids of the block declared before it.
#pragma once

#include <lumorender/pb2_template.h>

#include "control_ids.h"

namespace LumoUtils {

class ExcludeButton : public Pb2ButtonControl {
  public:
    static int excludeButtonID;
    const char* getCaption() override { return "Exclude..."; }
    int getID() override { return excludeButtonID; }
};

class ResultAffectButton : public Pb2ButtonControl {
  public:
    static int resultAffectButtonID;
    const char* getCaption() override { return "Result affect..."; }
    int getID() override { return resultAffectButtonID; }
};

// Gives a button class its id from the counter, as its file's static initialisation reaches
// it:  const int excludeId = takeButtonId(controlIds, ExcludeButton::excludeButtonID);
inline int takeButtonId(ControlIdCounter& counter, int& classId) {
    classId = counter.take(1);
    return classId;
}

}  // namespace LumoUtils
