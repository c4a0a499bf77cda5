// Setting a parameter of a scene object from its JSON value, checked against its declaration.
#pragma once

#include <map>
#include <string>

#include <host.h>
#include <nlohmann/json.hpp>

namespace lumohost {

// What node, map and material parameters may name: the entries of the same scene file.
struct SceneNames {
    std::map<std::string, INode*> nodes;
    std::map<std::string, Texmap*> maps;
    std::map<std::string, Mtl*> mtls;
    std::string folder;  // the scene file's folder: relative file names resolve against it
};

// A file name the scene gives: a relative one resolves against the scene's folder (when it
// has one).
std::string sceneFilePath(const std::string& folder, const std::string& name);

// Sets the parameter of internal name `name`, found in any of the target's blocks, to
// `value` at time 0. False with the reason (which doesn't name the target) when there is no
// such parameter, the value has the wrong type, lies outside the parameter's range or names
// nothing in `names`.
bool setParamFromJson(Animatable* target, const std::string& name,
                      const nlohmann::ordered_json& value, const SceneNames& names,
                      std::string& why);

}  // namespace lumohost
