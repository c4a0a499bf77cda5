/*
 * Plays a list of mouse events into a class's creation code. One route creates the object and
 * drives its create callback directly; the other starts the class's own command mode and drives
 * that. In both, input that runs out while creation is still going is closed with an abort
 * message.
 */
#include "host/mouse_create.h"

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/object.h"

namespace host {

// Only CREATE_STOP hands the object to a new scene node; in the other outcomes it is deleted and
// the result holds just the message count.
Creation createByMouse(Interface* ip, ClassDesc* cd, ViewExp* vpt,
                       const std::vector<MouseEvent>& events) {
    Creation made;
    if (!ip || !cd)
        return made;
    auto* object = dynamic_cast<Object*>(cd->Create(FALSE));
    if (!object)
        return made;
    CreateMouseCallBack* callback = object->GetCreateMouseCallBack();
    if (!callback) {
        object->DeleteMe();
        return made;
    }
    Matrix3 mat;  // the construction plane: the world's XY plane
    int clicks = 0;
    int answer = CREATE_CONTINUE;
    IPoint2 last;
    for (const MouseEvent& e : events) {
        // Taken before the count rises, so click, move, click are numbered 0, 1, 1.
        int point = clicks;
        if (e.msg == MOUSE_POINT)
            ++clicks;
        last = e.at;
        ++made.messages;
        answer = callback->proc(vpt, e.msg, point, e.flags, e.at, mat);
        if (answer != CREATE_CONTINUE)
            break;
    }
    if (answer == CREATE_CONTINUE) {
        ++made.messages;
        callback->proc(vpt, MOUSE_ABORT, clicks, 0, last, mat);
        answer = CREATE_ABORT;
    }
    if (answer != CREATE_STOP) {
        object->DeleteMe();
        return made;
    }
    made.object = object;
    made.node = ip->CreateObjectNode(object);
    // The callback has filled mat through its reference, so this places the node.
    made.node->SetNodeTM(0, mat);
    return made;
}

// Returns the number of messages sent, 0 without an interface or class, and -1 if the class
// refuses to begin.
int createByCommandMode(Interface* ip, ClassDesc* cd, ViewExp* vpt,
                        const std::vector<MouseEvent>& events) {
    if (!ip || !cd)
        return 0;
    ip->SetActiveViewExp(vpt);
    if (!cd->BeginCreate(ip)) {
        ip->SetActiveViewExp(nullptr);
        return -1;
    }
    int played = 0;
    CommandMode* mode = ip->GetCommandMode();
    int numPoints = 0;
    MouseCallBack* proc = mode ? mode->MouseProc(&numPoints) : nullptr;
    int clicks = 0;
    int answer = TRUE;
    IPoint2 last;
    for (const MouseEvent& e : events) {
        if (!proc)
            break;
        int point = clicks;
        if (e.msg == MOUSE_POINT)
            ++clicks;
        last = e.at;
        ++played;
        answer = proc->proc(nullptr, e.msg, point, e.flags, e.at);
        if (!answer)
            break;
    }
    if (proc && answer) {
        ++played;
        proc->proc(nullptr, MOUSE_ABORT, clicks, 0, last);
    }
    cd->EndCreate(ip);
    ip->SetActiveViewExp(nullptr);
    return played;
}

}  // namespace host
