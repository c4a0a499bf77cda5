/*
 * Validates the scene's "create" list and then plays it as mouse input, so that nodes come from
 * each class's own creation code. checkCreations stops at the first fault it finds. runCreations
 * reads the same fields without testing them again, so it must only be given a document that has
 * passed the check. It learns what an entry made by comparing the scene's node list before and
 * after the clicks. Both accept a document without "create", and both name a faulty entry by its
 * index counted from 0.
 */
#include "scene_actions.h"

#include <cmath>
#include <vector>

#include <host/graphics_window.h>
#include <host/mouse_create.h>

namespace lumohost {

namespace {

using json = nlohmann::ordered_json;

std::string entryLabel(std::size_t i) {
    return "create #" + std::to_string(i);
}

// The type tests come first because get<double>() throws on a value that isn't a number. The limit
// itself is allowed: 1e6 passes.
bool isPoint(const json& p) {
    return p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number() &&
           std::isfinite(p[0].get<double>()) && std::isfinite(p[1].get<double>()) &&
           std::fabs(p[0].get<double>()) <= 1e6 && std::fabs(p[1].get<double>()) <= 1e6;
}

// A system's class creates through its own mode; an object through its create callback.
bool creatable(ClassDesc* cd) {
    // A class name the directory doesn't know arrives here as null and gets the same message as a
    // class that takes no clicks.
    if (!cd)
        return false;
    if (cd->SuperClassID() == SYSTEM_CLASS_ID)
        return true;
    // The create callback can only be asked of an instance, so a throwaway object is made here and
    // deleted once the answer is held in a bool.
    auto* object = dynamic_cast<Object*>(cd->Create(FALSE));
    if (!object)
        return false;
    bool has = object->GetCreateMouseCallBack() != nullptr;
    object->DeleteMe();
    return has;
}

}  // namespace

bool checkCreations(const json& doc, const std::set<std::string>& names, std::string& why) {
    if (!doc.contains("create"))
        return true;
    const json& list = doc["create"];
    if (!list.is_array()) {
        why = "\"create\" expects an array";
        return false;
    }
    // This copy grows as entries are read, so a name must be new to the scene and to the list
    // before it: if entries 0 and 1 both give "m", entry 1 is refused.
    std::set<std::string> taken = names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        const std::string label = entryLabel(i);
        if (!e.is_object()) {
            why = label + ": expects an object";
            return false;
        }
        // Refusing unknown keys means a misspelt "names" is reported instead of leaving the nodes
        // unnamed.
        for (const auto& [key, value] : e.items())
            if (key != "class" && key != "clicks" && key != "names") {
                why = label + ": unknown field \"" + key + "\"";
                return false;
            }
        // contains() has to come before the lookup, since operator[] on a const json has undefined
        // behaviour for a missing key.
        if (!e.contains("class") || !e["class"].is_string()) {
            why = label + ": \"class\" expects a class name";
            return false;
        }
        const std::string cls = e["class"].get<std::string>();
        if (!creatable(host::ClassDirectory::instance().find(cls.c_str()))) {
            why = label + ": class \"" + cls + "\" can't be created by clicks";
            return false;
        }
        if (!e.contains("clicks") || !e["clicks"].is_array() || e["clicks"].empty() ||
            e["clicks"].size() > 64) {
            why = label + ": \"clicks\" expects 1 to 64 points [x, y]";
            return false;
        }
        for (const json& p : e["clicks"])
            if (!isPoint(p)) {
                why = label + ": \"clicks\" expects points [x, y] of finite numbers within 1e6";
                return false;
            }
        if (e.contains("names")) {
            if (!e["names"].is_array()) {
                why = label + ": \"names\" expects an array of names";
                return false;
            }
            for (const json& n : e["names"]) {
                if (!n.is_string() || n.get<std::string>().empty()) {
                    why = label + ": \"names\" expects non-empty strings";
                    return false;
                }
                // insert() tests and reserves the name in one step; its second member is false
                // when the name was already there.
                if (!taken.insert(n.get<std::string>()).second) {
                    why = label + ": the name \"" + n.get<std::string>() + "\" is taken";
                    return false;
                }
            }
        }
    }
    return true;
}

bool runCreations(Interface* ip, const json& doc, std::string& why) {
    if (!doc.contains("create"))
        return true;
    const json& list = doc["create"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        ClassDesc* cd =
            host::ClassDirectory::instance().find(e["class"].get<std::string>().c_str());
        ViewExp view(1.0f, 640);
        // Clicks lie on the world's z = 0 plane and are rounded to whole pixels, so a finer
        // position in the scene is lost.
        auto screen = [&](const json& p) {
            Point3 s = view.getGW()->screenOf(Point3(p[0].get<float>(), p[1].get<float>(), 0));
            return IPoint2{int(std::lround(s.x)), int(std::lround(s.y))};
        };
        std::vector<host::MouseEvent> events;
        for (std::size_t k = 0; k < e["clicks"].size(); ++k) {
            IPoint2 at = screen(e["clicks"][k]);
            // Each click after the first is preceded by a move to its own position, so points A,
            // B, C become click A, move B, click B, move C, click C.
            if (k > 0)
                events.push_back({MOUSE_MOVE, at, 0});
            events.push_back({MOUSE_POINT, at, 0});
        }
        // The snapshot has to be taken before either creation route runs, or the new nodes would
        // count as old ones.
        std::vector<INode*> before = ip->SceneNodes();
        // A class's own create mode comes first (a target light makes its target there).
        if (host::createByCommandMode(ip, cd, &view, events) < 0)
            host::createByMouse(ip, cd, &view, events);
        // Keeps the order of SceneNodes(), which decides the node each name goes to.
        std::vector<INode*> made;
        for (INode* n : ip->SceneNodes())
            if (std::find(before.begin(), before.end(), n) == before.end())
                made.push_back(n);
        // Nodes made by earlier entries stay in the scene when a later one fails.
        if (made.empty()) {
            why = entryLabel(i) + ": the clicks made no node";
            return false;
        }
        // Pairing stops at the shorter list: with three names and two nodes the third name goes
        // unused, and nodes beyond the names keep the ones they were created with.
        if (e.contains("names"))
            for (std::size_t k = 0; k < e["names"].size() && k < made.size(); ++k)
                made[k]->SetName(e["names"][k].get<std::string>().c_str());
    }
    return true;
}

}  // namespace lumohost
