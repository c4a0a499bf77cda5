// `lumohost call` and a scene's "calls": script calls run once the scene is built.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <host.h>

namespace lumohost {

// Runs each call (scene_calls.h) with the Lumo renderer current (the host's, or one made for
// the calls) and writes "CALL -> RESULT" for each. Stops at the first that fails, false with
// the reason.
bool runCalls(Interface* ip, const std::vector<std::string>& calls, std::ostream& out,
              std::string& why);

// lumohost call SCENE CALL... [--plugins DIR]: 0, 1 on a refused scene or a failed call, 2 on
// a usage error.
int runCallCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumohost
