// How one transform controller takes over from another: a part the other has as a controller
// of its own is cloned with its keys; a part it has not is sampled from its transform at its
// key times, keyed when there are several.
#pragma once

#include <vector>

#include "host/control.h"

namespace host {

// The times at which the controller, its parts or (aimed) its target's controller have keys,
// sorted, each once.
std::vector<TimeValue> KeyTimes(Control* c, int depth = 0);

enum class TMPart { Position, Rotation, Scale };
// Sets `part` to that part of `from`'s transform (taken with an identity parent) at each of
// `from`'s key times, or at time 0 when it has none.
void SampleInto(Control* part, Control* from, TMPart which);
void registerValueControls();

}  // namespace host
