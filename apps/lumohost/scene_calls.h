// Calls of the functions that objects publish to scripting, as a script makes them:
// "NODE:INTERFACE.FUNCTION(ARGS)", the arguments JSON values (a node by its name), the
// interface on the node's object or on its transform controller.
#pragma once

#include <string>

#include <host.h>
#include <nlohmann/json.hpp>

namespace lumohost {

struct SceneCall {
    std::string node, interfaceName, function;
    nlohmann::ordered_json args;  // an array
};

// False with the reason when the text is not of the call's form or its arguments no JSON.
bool parseCall(const std::string& text, SceneCall& call, std::string& why);

// Runs the call in the host's scene and gives its result as text ("ok" for a function that
// returns nothing). False with the reason naming the node, interface, function or argument
// that is wrong, or the text of the script error the function raised.
bool runCall(Interface* ip, const SceneCall& call, std::string& result, std::string& why);

}  // namespace lumohost
