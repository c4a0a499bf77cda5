// Creation by clicks. A create callback of an object turns the viewport's mouse messages into
// the object's creation matrix and size; the host makes the node when the callback stops.
// Headless, a driver plays a list of mouse messages at screen points to the callback.
#pragma once

#include <vector>

#include "host/ipoint2.h"
#include "host/matrix3.h"

class ClassDesc;
class Interface;
class INode;
class Object;
class ViewExp;

// Mouse messages a create callback receives.
constexpr int MOUSE_ABORT = 0;  // the user gave up (right click, Esc, end of input)
constexpr int MOUSE_POINT = 1;  // a click; `point` numbers the clicks from 0
constexpr int MOUSE_MOVE = 2;   // the mouse moved with the button held; `point` is the next click's
constexpr int MOUSE_FREEMOVE = 3;   // the mouse moved with no button held
constexpr int MOUSE_PROPCLICK = 4;  // a right click

// Modifier keys in the flags of a message.
constexpr int MOUSE_SHIFT = 0x1;
constexpr int MOUSE_CTRL = 0x2;
constexpr int MOUSE_ALT = 0x4;

// Answers of a create callback.
constexpr int CREATE_STOP = 0;      // the object is complete: make its node
constexpr int CREATE_CONTINUE = 1;  // more messages wanted
constexpr int CREATE_ABORT = -1;    // nothing is made

class CreateMouseCallBack {
  public:
    virtual ~CreateMouseCallBack() = default;
    // `mat` is the creation matrix, the node's transform once creation stops; it starts as
    // the construction plane's.
    virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
};

namespace host {

struct MouseEvent {
    int msg = MOUSE_POINT;
    IPoint2 at;
    int flags = 0;
};

struct Creation {
    Object* object = nullptr;  // kept only when a node was made
    INode* node = nullptr;
    int messages = 0;  // messages the callback received, the closing abort included
};

// Makes an object of the class and plays the events to its create callback in the viewport.
// When the callback stops, a node holding the object is made with the creation matrix as its
// transform. When it aborts, or the events run out first (the callback is then sent an
// abort), the object is deleted and no node is made; so it is for a class without callback.
Creation createByMouse(Interface* ip, ClassDesc* cd, ViewExp* vpt,
                       const std::vector<MouseEvent>& events);

// Creation through a class's own create mode (systems, target lights): BeginCreate, the events
// played to the mode's mouse procedure in the viewport (an abort when they run out while it
// goes on), EndCreate. Answers the number of messages played, or -1 when the class has no
// mode of its own (its BeginCreate answers 0).
int createByCommandMode(Interface* ip, ClassDesc* cd, ViewExp* vpt,
                        const std::vector<MouseEvent>& events);

}  // namespace host
