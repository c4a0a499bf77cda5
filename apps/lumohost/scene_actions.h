// What a scene does once it is built: "create" makes objects by clicks in the top view, as a
// user would, and names the nodes they make.
#pragma once

#include <set>
#include <string>

#include <host.h>
#include <nlohmann/json.hpp>

namespace lumohost {

// Checks the scene's "create" entries: a creatable class, clicks as [x, y] points and node
// names that are new. False with the entry and the reason.
bool checkCreations(const nlohmann::ordered_json& doc, const std::set<std::string>& names,
                    std::string& why);
// Plays each entry's clicks in a top view of the world (x right, y up, one unit a pixel at
// the origin): the first click, then a drag to and a click at each later one. The nodes an
// entry makes take its names in the order they were made. False with the reason when an
// entry made no node.
bool runCreations(Interface* ip, const nlohmann::ordered_json& doc, std::string& why);

}  // namespace lumohost
