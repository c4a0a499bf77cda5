/*
 * Builds a host scene from JSON text and fills the render settings that go with it.
 * loadSceneJsonFile reads the text, loadSceneJson parses it, and SceneBuilder::build does the work
 * in two phases. The first makes, names, links and places everything outside the host's scene; the
 * second hands it over. The first fault found throws Refused, which unwinds the builder and comes
 * back as false with a message. The steps of build share the name tables in names_, so every entry
 * is made and named before parameters, modifiers, links or keys are read.
 */
#include "scene_json.h"

#include "host/target.h"
#include "scene_actions.h"
#include "scene_calls.h"

#include <host/units.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <host/fpinterface.h>
#include <host/lights.h>
#include <host/modifier.h>
#include <host/render_element.h>
#include <host/target.h>
#include <lumocore/renderer_channels.h>

#include "scene_json_params.h"
#include "scene_json_reader.h"

namespace lumohost {

namespace {

// Objects keep their keys in file order: parameters are set as the file lists them (a preset,
// then the values that change it).
using json = nlohmann::ordered_json;

// The readers below refuse values beyond these limits instead of clamping them. kMaxFrame is also
// cast to int for the "frame" setting, and placeObject spells its value out in a message, so that
// text has to change along with it.
constexpr int kMaxImageSide = 16384;
constexpr int kMaxSpp = 1 << 16;
constexpr double kMaxFrame = 1e6;
constexpr int kMaxGeometrySamples = 64;

// Holds every map, material and object the file made until the scene takes them, so a
// refused file can let go of all of them at once.
using Keeper = SceneElements;

// Refusal of a file: carries the message out of the builder.
struct Refused {
    // The whole text for the user, usually "label: reason"; loadSceneJson copies it to its error
    // as it stands.
    std::string message;
};

// Nothing is escaped: a quote inside the name shows up in the message as it is.
std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// Gives "an" for "object" and "a" for "map". Only lower-case vowels count, and the noun must not
// be empty because its first character is read.
const char* article(const std::string& noun) {
    return std::string("aeiou").find(noun.front()) != std::string::npos ? "an" : "a";
}

// One item of a section, paired with the instance made for it. The entry pointer leads into the
// parsed document, so an Entry must not outlive that document.
struct Entry {
    std::string label;  // how messages name it: map "m1", object "ball", ...
    const json* entry;
    ReferenceTarget* made = nullptr;
};

// Placement as the file writes it: rotation in degrees about X, Y and Z, and the target a world
// point. The target means something only when hasTarget is set, since its zero default is itself a
// valid point.
struct Transform {
    Point3 position, rotation, scale{1, 1, 1}, target;
    bool hasTarget = false;
};

// Serves for one build. Until committed_ is set, nothing made here has been attached to the host's
// root node, so destroying the builder undoes the work.
class SceneBuilder {
  public:
    SceneBuilder(Interface* ip) : ip_(ip) {}
    // Runs during unwinding when build refuses a file. The body comes before the members are
    // destroyed, so the nodes go while keeper_ still holds the objects and materials they refer
    // to.
    ~SceneBuilder() {
        // Nodes stay when nothing refers to them, so a refused file deletes its own.
        if (!committed_)
            for (INode* n : nodes_)
                n->DeleteMe();
    }

    void build(const json& doc, RenderSettings& settings);

  private:
    // Never returns, so code after a check can use the value as already valid, with no else
    // branch.
    [[noreturn]] void refuse(const std::string& what, const std::string& why) {
        throw Refused{what + ": " + why};
    }
    void checkFields(const std::string& label, const json& entry, std::set<std::string> allowed);
    // An instance of the class the entry's "class" field names; the name goes to className.
    Animatable* createOfClass(const std::string& label, const json& entry, std::string& className);
    // Lets go of an instance of the wrong kind, then refuses the file.
    [[noreturn]] void refuseInstance(const std::string& label, Animatable* a,
                                     const std::string& why);
    std::vector<Entry> createAll(const json& doc, const char* section, const char* kind,
                                 bool (*fits)(Animatable*));
    void setParams(const Entry& e);
    Point3 triple(const std::string& label, const json& entry, const char* field, Point3 def);
    Transform transformOf(const std::string& label, const json& entry, const Transform& base);
    Matrix3 matrixOf(const Transform& tr, INode* node, TimeValue t);
    void linkObject(const Entry& e);
    // The entry's "modifiers", bottom up, each on top of the ones before.
    void addModifiers(const Entry& e);
    void placeObject(const Entry& e);
    // A light or camera with a "target" gets a NAME.Target node there (keyed where its keys
    // aim) that it looks at.
    void addTargetNode(const Entry& e);
    // A light's "exclusion": the nodes it leaves out (or, with "include", the only ones it
    // lights), and whether the list also keeps their shadows.
    void setExclusion(const Entry& e);
    void checkCameraScale(const Entry& e, const Transform& tr);
    void readRender(const json& doc, RenderSettings& s);
    int idField(const std::string& label, const json& entry, const char* field);
    std::shared_ptr<SceneElements> createElements(const json& doc);
    // The scene's render effects by class, with their parameters; kept until the commit.
    void createEffects(const json& doc);
    // Published properties by name (the matte's "redList" of object names, "redListType").
    void setProperties(const std::string& label, const json& entry, Animatable* object);

    Interface* ip_;
    // Each map, material, object, element and effect is added as soon as its class is accepted;
    // modifiers are not, because the object's stack takes them.
    Keeper keeper_;
    // In file order, waiting for the commit; a file refused earlier adds no effect to the host.
    std::vector<Effect*> effects_;
    // Name lookups for maps, materials and nodes, the latter including the target nodes once
    // addTargetNode has run.
    SceneNames names_;
    // The nodes of the file's objects in file order, then the target nodes. A new node is put here
    // before anything can refuse the file, otherwise the destructor would miss it.
    std::vector<INode*> nodes_;
    // Points into build's local vector of objects, so it is usable only while build runs. Target
    // nodes have no entry here.
    std::map<INode*, const Entry*> entryOf_;
    // Set once no check of the file's own content is left; from then on the destructor leaves the
    // nodes alone.
    bool committed_ = false;
};

// An absent field counts as 0. The range is tested on a long long before narrowing to int, so
// 65536 is refused and not cut down. A number written as 3.0 is refused too, as JSON holds it as a
// float.
int SceneBuilder::idField(const std::string& label, const json& entry, const char* field) {
    if (!entry.contains(field))
        return 0;
    const json& v = entry[field];
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535)
        refuse(label, inQuotes(field) + " expects a whole number from 0 to 65535");
    return v.get<int>();
}

// Gives null when the file has no "elements" and an empty set when the array is empty. Names are
// optional here and, unlike in createAll, may repeat.
std::shared_ptr<SceneElements> SceneBuilder::createElements(const json& doc) {
    if (!doc.contains("elements"))
        return nullptr;
    const json& list = doc["elements"];
    if (!list.is_array())
        refuse("elements", "expects an array");
    // A second holder beside keeper_: this set travels on in the settings, while keeper_ ends with
    // the builder.
    auto elements = std::make_shared<SceneElements>();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        std::string label = "element #" + std::to_string(i);
        if (!entry.is_object())
            refuse(label, "expects an object");
        checkFields(label, entry, {"name", "class", "params", "properties"});
        if (entry.contains("name")) {
            if (!entry["name"].is_string() || entry["name"].get<std::string>().empty())
                refuse(label, "\"name\" expects a non-empty string");
            // From here messages use the name; before it was checked they could only use the
            // index.
            label = "element " + inQuotes(entry["name"].get<std::string>());
        }
        std::string className;
        Animatable* a = createOfClass(label, entry, className);
        auto* made = dynamic_cast<IRenderElement*>(a);
        // The cast is tested first, so a null instance goes to refuseInstance without being
        // dereferenced.
        if (!made || a->SuperClassID() != RENDER_ELEMENT_CLASS_ID) {
            refuseInstance(label, a,
                           "class " + inQuotes(className) + " is not a render element class");
        }
        // Added before the parameters are set, so that a refused parameter or property still finds
        // the element with a holder.
        keeper_.add(made);
        elements->add(made);
        if (entry.contains("name"))
            made->SetElementName(entry["name"].get<std::string>().c_str());
        setParams({label, &entry, made});
        setProperties(label, entry, made);
    }
    return elements;
}

// Effects are made and given their parameters here but reach the host only at the commit. The
// label turns from index to class name when there is one; without it createOfClass refuses under
// the index.
void SceneBuilder::createEffects(const json& doc) {
    if (!doc.contains("effects"))
        return;
    const json& list = doc["effects"];
    if (!list.is_array())
        refuse("effects", "expects an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        std::string label = "effect #" + std::to_string(i);
        if (!entry.is_object())
            refuse(label, "expects an object");
        checkFields(label, entry, {"class", "params"});
        if (entry.contains("class") && entry["class"].is_string())
            label = "effect " + inQuotes(entry["class"].get<std::string>());
        std::string className;
        Animatable* a = createOfClass(label, entry, className);
        auto* made = dynamic_cast<Effect*>(a);
        if (!made || a->SuperClassID() != RENDER_EFFECT_CLASS_ID)
            refuseInstance(label, a, "class " + inQuotes(className) + " is not an effect class");
        keeper_.add(made);
        effects_.push_back(made);
        setParams({label, &entry, made});
    }
}

// The JSON type picks the value sent: an array of names becomes a node table, true becomes the
// integer 1, a whole number stays an integer, and everything else is refused. An empty array is
// accepted and gives an empty table. Nodes must be named beforehand. Elements get here after
// addTargetNode and so can list a "NAME.Target" node; maps get here earlier and can't.
void SceneBuilder::setProperties(const std::string& label, const json& entry, Animatable* object) {
    if (!entry.contains("properties"))
        return;
    const json& props = entry["properties"];
    if (!props.is_object())
        refuse(label, "\"properties\" expects an object");
    for (const auto& [name, value] : props.items()) {
        const std::string what = "property " + inQuotes(name);
        FPInterface* fpi = host::FindPropertyInterface(object, name.c_str());
        if (!fpi)
            refuse(label, "unknown " + what);
        FPValue v;
        if (value.is_array()) {
            auto nodes = std::make_shared<INodeTab>();
            for (const json& n : value) {
                if (!n.is_string() || !names_.nodes.count(n.get<std::string>()))
                    refuse(label, what + " expects names of the scene's objects");
                nodes->Append(names_.nodes.at(n.get<std::string>()));
            }
            v = FPValue::NodeTab(std::move(nodes));
        } else if (value.is_boolean()) {
            v = FPValue::Int(value.get<bool>() ? 1 : 0);
        } else if (value.is_number_integer()) {
            v = FPValue::Int(value.get<int>());
        } else {
            refuse(label, what + " expects a list of object names, a whole number or a flag");
        }
        if (host::SetProperty(fpi, name.c_str(), v) != FPS_OK)
            refuse(label, what + " does not take that value");
    }
}

// The result may be null or of any kind in the class directory. The caller has to check it, then
// either give it to a holder or pass it to refuseInstance.
Animatable* SceneBuilder::createOfClass(const std::string& label, const json& entry,
                                        std::string& className) {
    if (!entry.contains("class") || !entry["class"].is_string())
        refuse(label, "missing field \"class\" (a class name)");
    className = entry["class"].get<std::string>();
    ClassDesc* cd = host::ClassDirectory::instance().find(className.c_str());
    if (!cd)
        refuse(label, "unknown class " + inQuotes(className));
    return cd->Create(FALSE);
}

// For an instance that neither keeper_ nor a modifier stack holds yet. Reference targets leave
// through DeleteMe, other instances through DeleteThis, and null needs neither.
void SceneBuilder::refuseInstance(const std::string& label, Animatable* a, const std::string& why) {
    if (auto* r = dynamic_cast<ReferenceTarget*>(a))
        r->DeleteMe();
    else if (a)
        a->DeleteThis();
    refuse(label, why);
}

// Looks at keys only; whether a field is present and has the right type is left to the code that
// reads it. A misspelt "postion" therefore stops the load instead of silently leaving the default.
void SceneBuilder::checkFields(const std::string& label, const json& entry,
                               std::set<std::string> allowed) {
    for (const auto& [key, value] : entry.items())
        if (!allowed.count(key))
            refuse(label, "unknown field " + inQuotes(key));
}

// Makes the instances of one section without setting parameters, since those may name entries not
// made yet. An absent section gives an empty list. The returned entries point into the document.
std::vector<Entry> SceneBuilder::createAll(const json& doc, const char* section, const char* kind,
                                           bool (*fits)(Animatable*)) {
    std::vector<Entry> entries;
    if (!doc.contains(section))
        return entries;
    const json& list = doc[section];
    if (!list.is_array())
        refuse(section, "expects an array");
    // Names are unique within a section only: a map and a material may both be called "wood",
    // because they live in separate tables.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        std::string label = std::string(kind) + " #" + std::to_string(i);
        if (!entry.is_object())
            refuse(label, "expects an object");
        if (!entry.contains("name") || !entry["name"].is_string() ||
            entry["name"].get<std::string>().empty())
            refuse(label, "missing field \"name\" (a non-empty string)");
        std::string name = entry["name"].get<std::string>();
        label = std::string(kind) + " " + inQuotes(name);
        if (!seen.insert(name).second)
            refuse(label, "the name is used twice");
        std::string className;
        Animatable* a = createOfClass(label, entry, className);
        auto* made = dynamic_cast<ReferenceTarget*>(a);
        // The test runs only after the cast has succeeded, so the predicates can use the instance
        // without a null check.
        if (!made || !fits(a)) {
            refuseInstance(label, a,
                           "class " + inQuotes(className) + " is not " + article(kind) + " " +
                               kind + " class");
        }
        keeper_.add(made);
        entries.push_back({label, &entry, made});
    }
    return entries;
}

// Values are applied in file order and the first refusal ends the load. The name tables must be
// filled first, as setParamFromJson gets them to resolve names.
void SceneBuilder::setParams(const Entry& e) {
    if (!e.entry->contains("params"))
        return;
    const json& params = (*e.entry)["params"];
    if (!params.is_object())
        refuse(e.label, "\"params\" expects an object of parameter values");
    for (const auto& [name, value] : params.items()) {
        std::string why;
        if (!setParamFromJson(e.made, name, value, names_, why))
            refuse(e.label, "parameter " + inQuotes(name) + " " + why);
    }
}

// An absent field gives the default; a present one must have exactly three numbers, with no
// filling up of shorter lists.
Point3 SceneBuilder::triple(const std::string& label, const json& entry, const char* field,
                            Point3 def) {
    if (!entry.contains(field))
        return def;
    const json& v = entry[field];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
        !v[2].is_number())
        refuse(label, inQuotes(field) + " expects [x, y, z]");
    Point3 p(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    // Tested after the conversion to float: 1e39 is a valid JSON number but too large for a float.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        refuse(label, inQuotes(field) + " expects finite numbers");
    return p;
}

// Fields that are absent come from the base. For an object with scale [2, 2, 2], a key that gives
// only a position keeps scale 2. Keys inherit from the object's own entry and not from the key
// before them, and a key of an aimed object stays aimed even without a "target".
Transform SceneBuilder::transformOf(const std::string& label, const json& entry,
                                    const Transform& base) {
    Transform tr = base;
    tr.position = triple(label, entry, "position", base.position);
    tr.rotation = triple(label, entry, "rotation", base.rotation);
    tr.scale = triple(label, entry, "scale", base.scale);
    if (entry.contains("target")) {
        tr.target = triple(label, entry, "target", {});
        tr.hasTarget = true;
    }
    return tr;
}

// The node's world transform for `tr`, whose position and rotation are relative to the
// node's parent and whose target is a point of the world.
Matrix3 SceneBuilder::matrixOf(const Transform& tr, INode* node, TimeValue t) {
    INode* parent = node->GetParentNode();
    // Read at time t, so an animated parent has to have its keys by now; build's placement order
    // sees to that.
    Matrix3 parentTM = parent ? parent->GetNodeTM(t) : Matrix3();
    Matrix3 scale = Matrix3::Scale(tr.scale);
    if (!tr.hasTarget) {
        constexpr float kRadians = 3.14159265358979f / 180.0f;
        // Vectors multiply from the left, so the factors apply in reading order: scale, turn about
        // X, then Y, then Z, move, and finally the parent's transform. Swapping factors changes
        // the placement.
        Matrix3 rot = Matrix3::RotateX(tr.rotation.x * kRadians) *
                      Matrix3::RotateY(tr.rotation.y * kRadians) *
                      Matrix3::RotateZ(tr.rotation.z * kRadians);
        return scale * rot * Matrix3::Translation(tr.position) * parentTM;
    }
    // Aimed: local -Z points at the target and +Y stays as near the world's up (+Z) as it can.
    Point3 eye = tr.position * parentTM;
    // Points from the target back to the eye, which makes local -Z the viewing direction. With the
    // eye at (0, -10, 0) and the target at the origin, z is (0, -1, 0), x is (1, 0, 0) and y is
    // (0, 0, 1).
    Point3 z = (eye - tr.target).Normalize();
    // A zero vector has no direction, so world Z is taken and the node looks straight down.
    if (z.LengthSquared() == 0)
        z = Point3(0, 0, 1);
    // Within about 2.6 degrees of vertical, world Z is nearly parallel to z and their cross
    // product nearly vanishes, so Y serves as up. Looking down from (0, 0, 10) at the origin gives
    // x = (1, 0, 0) and y = (0, 1, 0).
    Point3 up = std::abs(z.z) > 0.999f ? Point3(0, 1, 0) : Point3(0, 0, 1);
    Point3 x = (up ^ z).Normalize();
    Point3 y = z ^ x;
    // The entry's rotation plays no part when aimed, and the parent contributes only through the
    // eye position: its own turn and scale are left out.
    return scale * Matrix3(x, y, z, eye);
}

// Works through the array from the first item, so item 0 ends up nearest the object. The label
// gains the class name once that is known, for clearer messages.
void SceneBuilder::addModifiers(const Entry& e) {
    if (!e.entry->contains("modifiers"))
        return;
    const json& list = (*e.entry)["modifiers"];
    if (!list.is_array())
        refuse(e.label, "\"modifiers\" expects an array, bottom up");
    INode* node = names_.nodes.at((*e.entry)["name"].get<std::string>());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        std::string label = e.label + " modifier #" + std::to_string(i);
        if (!entry.is_object())
            refuse(label, "expects an object");
        checkFields(label, entry, {"class", "params", "enabled"});
        std::string className;
        Animatable* a = createOfClass(label, entry, className);
        label = e.label + " modifier " + inQuotes(className);
        auto* mod = dynamic_cast<Modifier*>(a);
        if (!mod || a->SuperClassID() != OSM_CLASS_ID)
            refuseInstance(label, a, "class " + inQuotes(className) + " is not a modifier class");
        // Read before the modifier joins the stack, while refuseInstance may still delete it
        // directly.
        if (entry.contains("enabled")) {
            if (!entry["enabled"].is_boolean())
                refuseInstance(label, a, "\"enabled\" expects true or false");
            if (!entry["enabled"].get<bool>())
                mod->DisableMod();
        }
        if (!ip_->AddModifier(node, mod))
            refuseInstance(label, a, "does not take the object's class");
        // The stack holds it from here; a refusal of its parameters lets go of the node's.
        setParams({label, &entry, mod});
    }
}

// Runs once all nodes exist, so a parent may stand later in the file than its child, and before
// placement, because matrixOf asks for the parent. Target nodes are not made yet and can't be
// named as parents.
void SceneBuilder::linkObject(const Entry& e) {
    const json& entry = *e.entry;
    INode* node = names_.nodes.at(entry["name"].get<std::string>());
    if (entry.contains("material")) {
        const json& m = entry["material"];
        // The type is tested first because reading a non-string as text would throw. Such a value
        // is shown in the message as its JSON.
        if (!m.is_string() || !names_.mtls.count(m.get<std::string>()))
            refuse(e.label, "\"material\" names no material " +
                                (m.is_string() ? inQuotes(m.get<std::string>()) : m.dump()));
        node->SetMtl(names_.mtls.at(m.get<std::string>()));
    }
    if (entry.contains("parent")) {
        const json& p = entry["parent"];
        if (!p.is_string() || !names_.nodes.count(p.get<std::string>()))
            refuse(e.label, "\"parent\" names no object " +
                                (p.is_string() ? inQuotes(p.get<std::string>()) : p.dump()));
        INode* parent = names_.nodes.at(p.get<std::string>());
        parent->AttachChild(node, 0);
        // A cycle is noticed by its effect: if the attachment did not take, the node's parent is
        // still another one. Build's walk from the parentless nodes relies on there being no
        // cycles.
        if (node->GetParentNode() != parent)
            refuse(e.label, "\"parent\" " + inQuotes(p.get<std::string>()) +
                                " would make the object its own ancestor");
    }
}

// Builds a fresh list and gives it to the light only when all of it has been checked. {"nodes":
// ["floor"], "shadows": false} gives a list that leaves the floor out, with the shadow flag off
// and the illumination flag on.
void SceneBuilder::setExclusion(const Entry& e) {
    const json& entry = *e.entry;
    if (!entry.contains("exclusion"))
        return;
    const std::string label = e.label + " exclusion";
    // An object that is no light and a light without a list both end with a null list and share
    // one refusal.
    auto* light = dynamic_cast<GenLight*>(e.made);
    ExclList* list = light ? light->GetExclList() : nullptr;
    if (!list)
        refuse(e.label, "\"exclusion\" is for lights that keep an exclusion list");
    const json& x = entry["exclusion"];
    if (!x.is_object())
        refuse(label, "expects {\"nodes\": [...], \"include\": false, \"shadows\": true}");
    checkFields(label, x, {"nodes", "include", "shadows"});
    // An absent flag takes the given default, so "exclusion": {} means exclude, with shadows on
    // and no nodes.
    auto flag = [&](const char* field, bool def) {
        if (!x.contains(field))
            return def;
        if (!x[field].is_boolean())
            refuse(label, inQuotes(field) + " expects true or false");
        return x[field].get<bool>();
    };
    ExclList made;
    made.SetFlag(NT_INCLUDE, flag("include", false));
    made.SetFlag(NT_AFFECT_ILLUM, TRUE);
    made.SetFlag(NT_AFFECT_SHADOWCAST, flag("shadows", true));
    if (x.contains("nodes")) {
        const json& nodes = x["nodes"];
        if (!nodes.is_array())
            refuse(label, "\"nodes\" expects an array of object names");
        for (const json& n : nodes) {
            if (!n.is_string() || !names_.nodes.count(n.get<std::string>()))
                refuse(label, "\"nodes\" names no object " +
                                  (n.is_string() ? inQuotes(n.get<std::string>()) : n.dump()));
            made.Append(names_.nodes.at(n.get<std::string>()));
        }
    }
    light->SetExclusionList(made);
}

// Must follow placeObject, which has checked the form and range of "keys"; they are read here
// without further tests. Only the entry's own "target" counts: one given in keys alone aims the
// node but makes no target node. Objects of other classes are aimed by their matrix only.
void SceneBuilder::addTargetNode(const Entry& e) {
    const json& entry = *e.entry;
    const SClass_ID sc = e.made->SuperClassID();
    if (!entry.contains("target") || (sc != LIGHT_CLASS_ID && sc != CAMERA_CLASS_ID))
        return;
    INode* node = names_.nodes.at(entry["name"].get<std::string>());
    const std::string name = std::string(node->GetName()) + ".Target";
    // With a light "key" the node is called "key.Target"; if an object already has that name, the
    // table entry would be overwritten and the object lost to lookups.
    if (names_.nodes.count(name))
        refuse(e.label, "its target node " + inQuotes(name) + " would take the name of an object");
    auto* target = new INode;
    // Listed at once so that a later refusal deletes it. Having no parent, it is attached to the
    // root at the commit like the other top nodes.
    nodes_.push_back(target);
    target->SetName(name.c_str());
    target->SetObjectRef(new TargetObject);
    target->SetIsTarget(TRUE);
    Transform base = transformOf(e.label, entry, Transform{});
    // The target is a world point, so neither the light's or camera's own transform nor its
    // parent's enters here.
    target->SetNodeTM(0, Matrix3::Translation(base.target));
    if (entry.contains("keys"))
        for (const json& k : entry["keys"]) {
            // The same rounding as in placeObject, which puts the aim and the node's own key on
            // the same tick.
            auto t =
                static_cast<TimeValue>(std::lround(k["frame"].get<double>() * GetTicksPerFrame()));
            // A key without a "target" repeats the base target, so the target node has a key
            // wherever the object has one.
            target->SetNodeTM(t, Matrix3::Translation(transformOf(e.label, k, base).target));
        }
    node->SetTarget(target);
    names_.nodes[name] = target;
}

// A camera scaled to nothing on an axis has no view: every ray of it would be NaN.
void SceneBuilder::checkCameraScale(const Entry& e, const Transform& tr) {
    // Only an exact zero is refused; negative and tiny scales pass, and objects other than cameras
    // may be flat.
    if (e.made->SuperClassID() == CAMERA_CLASS_ID &&
        (tr.scale.x == 0 || tr.scale.y == 0 || tr.scale.z == 0))
        refuse(e.label, "\"scale\" of a camera can't be zero on any axis");
}

// Expects the parent to have been placed with all its keys, because each matrix is computed from
// the parent's transform at the same time.
void SceneBuilder::placeObject(const Entry& e) {
    const json& entry = *e.entry;
    INode* node = names_.nodes.at(entry["name"].get<std::string>());
    Transform base = transformOf(e.label, entry, Transform{});
    checkCameraScale(e, base);
    // The entry's own placement is set at time 0 whether or not there are keys.
    node->SetNodeTM(0, matrixOf(base, node, 0));
    if (!entry.contains("keys"))
        return;
    const json& keys = entry["keys"];
    if (!keys.is_array())
        refuse(e.label, "\"keys\" expects an array");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const json& k = keys[i];
        std::string label = e.label + " key #" + std::to_string(i);
        if (!k.is_object())
            refuse(label, "expects an object");
        checkFields(label, k, {"frame", "position", "rotation", "scale", "target"});
        if (!k.contains("frame") || !k["frame"].is_number())
            refuse(label, "missing field \"frame\" (a number)");
        // The negated comparison also turns down NaN, for which every comparison is false.
        if (!(std::abs(k["frame"].get<double>()) <= kMaxFrame))
            refuse(label, "\"frame\" expects a number from -1000000 to 1000000");
        // Frames may be fractional and round to the nearest tick. With 160 ticks per frame, frame
        // 2.5 falls on tick 400 and frame 0.01 on tick 2.
        auto t = static_cast<TimeValue>(std::lround(k["frame"].get<double>() * GetTicksPerFrame()));
        Transform key = transformOf(label, k, base);
        // The throwaway entry makes a message name the key instead of the object. Each key is
        // checked, since it may bring its own scale.
        checkCameraScale({label, &k, e.made}, key);
        node->SetNodeTM(t, matrixOf(key, node, t));
    }
}

// Changes only what the file gives; other settings keep their values. It needs the filled name
// tables, as "environment" and "camera" must name things that exist.
void SceneBuilder::readRender(const json& doc, RenderSettings& s) {
    if (!doc.contains("render"))
        return;
    const json& r = doc["render"];
    const std::string label = "render";
    if (!r.is_object())
        refuse(label, "expects an object");
    checkFields(label, r,
                {"width", "height", "spp", "camera", "motionBlur", "shutter", "frame", "background",
                 "output", "gi", "geometrySamples", "environment", "legacyUnits", "physicalUnits",
                 "physicalScale", "lightSamplers", "channels"});
    // Leaves the target variable alone when the field is absent. Both bounds are inclusive and
    // tested before narrowing to int: a width of 16384 passes, 16385 is refused.
    auto integer = [&](const char* field, int& out, int lo, int hi) {
        if (!r.contains(field))
            return;
        const json& v = r[field];
        if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
            refuse(label, inQuotes(field) + " expects a whole number in [" + std::to_string(lo) +
                              ", " + std::to_string(hi) + "]");
        out = v.get<int>();
    };
    integer("width", s.width, 1, kMaxImageSide);
    integer("height", s.height, 1, kMaxImageSide);
    integer("spp", s.spp, 1, kMaxSpp);
    integer("frame", s.frame, -int(kMaxFrame), int(kMaxFrame));
    integer("geometrySamples", s.geometrySamples, 2, kMaxGeometrySamples);
    if (r.contains("motionBlur")) {
        if (!r["motionBlur"].is_boolean())
            refuse(label, "\"motionBlur\" expects true or false");
        s.motionBlur = r["motionBlur"].get<bool>();
    }
    if (r.contains("shutter")) {
        const json& v = r["shutter"];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            !(v[0].get<double>() <= v[1].get<double>()) || std::abs(v[0].get<double>()) > 1e3 ||
            std::abs(v[1].get<double>()) > 1e3)
            refuse(label, "\"shutter\" expects [open, close] in frames with open <= close");
        s.shutterOpen = v[0].get<float>();
        s.shutterClose = v[1].get<float>();
    }
    if (r.contains("lightSamplers")) {
        if (!r["lightSamplers"].is_boolean())
            refuse(label, "\"lightSamplers\" expects true or false");
        s.lightSamplers = r["lightSamplers"].get<bool>();
    }
    if (r.contains("physicalScale")) {
        const json& v = r["physicalScale"];
        if (!v.is_number() || !(v.get<double>() >= 1e-6 && v.get<double>() <= 1e9))
            refuse(label, "\"physicalScale\" expects a number in [1e-6, 1e9]");
        s.physicalScale = v.get<float>();
    }
    // Only finiteness is checked, so components below 0 or above 1 are accepted.
    if (r.contains("background"))
        s.background = Color(triple(label, r, "background", {}));
    if (r.contains("environment")) {
        const json& m = r["environment"];
        if (!m.is_string() || !names_.maps.count(m.get<std::string>()))
            refuse(label, "\"environment\" names no map " +
                              (m.is_string() ? inQuotes(m.get<std::string>()) : m.dump()));
        // Kept as a name; build looks up the map itself when it commits.
        s.environment = m.get<std::string>();
    }
    for (auto [field, out] :
         {std::pair{"legacyUnits", &s.legacyUnits}, std::pair{"physicalUnits", &s.physicalUnits}})
        if (r.contains(field)) {
            if (!r[field].is_boolean())
                refuse(label, inQuotes(field) + " expects true or false");
            *out = r[field].get<bool>();
        }
    if (r.contains("gi")) {
        const json& g = r["gi"];
        if (!g.is_object())
            refuse(label, "\"gi\" expects {\"samples\": N, \"bounces\": B}");
        checkFields("render gi", g, {"samples", "bounces"});
        // The counterpart of integer for the nested object, with its own label in messages.
        auto whole = [&](const char* field, int& out, int lo, int hi) {
            if (!g.contains(field))
                return;
            const json& v = g[field];
            if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
                refuse("render gi", inQuotes(field) + " expects a whole number in [" +
                                        std::to_string(lo) + ", " + std::to_string(hi) + "]");
            out = v.get<int>();
        };
        // Zero samples is a valid setting, while bounces start at 1.
        whole("samples", s.giSamples, 0, 4096);
        whole("bounces", s.giBounces, 1, 16);
    }
    if (r.contains("channels")) {
        const json& c = r["channels"];
        // Put together before the checks because both refusals list the valid names.
        std::string known;
        for (const LumoUtils::RendererChannelInfo& info : LumoUtils::rendererChannels())
            known += (known.empty() ? "" : ", ") + inQuotes(info.key);
        if (!c.is_array())
            refuse(label, "\"channels\" expects a list of channel names (" + known + ")");
        for (const json& name : c) {
            if (!name.is_string() || !LumoUtils::findRendererChannel(name.get<std::string>()))
                refuse(label,
                       "\"channels\" has no channel " +
                           (name.is_string() ? inQuotes(name.get<std::string>()) : name.dump()) +
                           " (the renderer's channels: " + known + ")");
            // Appended in file order to whatever the settings already hold, and a repeated name is
            // kept.
            s.channels.push_back(name.get<std::string>());
        }
    }
    if (r.contains("output")) {
        if (!r["output"].is_string())
            refuse(label, "\"output\" expects a file name");
        s.output = sceneFilePath(s.sceneFolder, r["output"].get<std::string>());
    }
    if (r.contains("camera")) {
        const json& c = r["camera"];
        if (!c.is_string() || !names_.nodes.count(c.get<std::string>()))
            refuse(label, "\"camera\" names no object " +
                              (c.is_string() ? inQuotes(c.get<std::string>()) : c.dump()));
        Object* obj = names_.nodes.at(c.get<std::string>())->GetObjectRef();
        // The name alone is not enough: other objects and a camera's own target node are in the
        // same table.
        if (!obj || obj->SuperClassID() != CAMERA_CLASS_ID)
            refuse(label, "\"camera\" " + inQuotes(c.get<std::string>()) + " is not a camera");
        s.cameraNode = c.get<std::string>();
    }
}

// The scene's script calls, each of the call's form; they run once the scene is built.
std::vector<std::string> readCalls(const json& doc) {
    // This function is outside the builder, so it throws the same refusal by itself.
    auto refuse = [](const std::string& what, const std::string& why) {
        throw Refused{what + ": " + why};
    };
    std::vector<std::string> calls;
    if (!doc.contains("calls"))
        return calls;
    const json& list = doc["calls"];
    if (!list.is_array())
        refuse("calls", "expects an array of calls \"NODE:INTERFACE.FUNCTION(ARGUMENTS)\"");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string label = "calls #" + std::to_string(i);
        if (!list[i].is_string())
            refuse(label, "expects a text \"NODE:INTERFACE.FUNCTION(ARGUMENTS)\"");
        // Filled only to test the form; the original text is what gets stored. A malformed call
        // thus stops the file before the commit, while the node, interface and function it names
        // are not looked up here.
        SceneCall call;
        std::string why;
        if (!parseCall(list[i].get<std::string>(), call, why))
            refuse(label, why);
        calls.push_back(list[i].get<std::string>());
    }
    return calls;
}

// Both the class ID and the C++ type must match, because build later uses static_cast on what
// passed. The argument must not be null.
bool isMap(Animatable* a) {
    return a->SuperClassID() == TEXMAP_CLASS_ID && dynamic_cast<Texmap*>(a);
}
bool isMtl(Animatable* a) {
    return a->SuperClassID() == MATERIAL_CLASS_ID && dynamic_cast<Mtl*>(a);
}
// Accepts everything derived from Object, so lights and cameras share the "objects" section with
// geometry.
bool isObject(Animatable* a) {
    return dynamic_cast<Object*>(a) != nullptr;
}

// The order of the steps matters: make, name, set parameters, add modifiers, link, place, aim,
// read the render settings, check the creations and calls, commit. Each step uses what the ones
// before left in the name tables or on the nodes.
void SceneBuilder::build(const json& doc, RenderSettings& settings) {
    if (!doc.is_object())
        refuse("scene", "expects a JSON object");
    checkFields("scene", doc,
                {"render", "maps", "materials", "objects", "elements", "effects", "units", "create",
                 "calls"});
    // Part of what setParamFromJson receives, so it has to be set before the first parameter.
    names_.folder = settings.sceneFolder;
    double metres = kDefaultMetresPerUnit;
    if (doc.contains("units")) {
        const json& u = doc["units"];
        if (!u.is_object())
            refuse("units", "expects {\"metresPerUnit\": m}");
        checkFields("units", u, {"metresPerUnit"});
        if (u.contains("metresPerUnit")) {
            const json& m = u["metresPerUnit"];
            if (!m.is_number() || !(m.get<double>() >= 1e-9 && m.get<double>() <= 1e9))
                refuse("units", "\"metresPerUnit\" expects a number in [1e-9, 1e9]");
            metres = m.get<double>();
        }
    }
    // Everything is made first, so that parameters may name entries that come later.
    std::vector<Entry> maps = createAll(doc, "maps", "map", isMap);
    std::vector<Entry> mtls = createAll(doc, "materials", "material", isMtl);
    std::vector<Entry> objects = createAll(doc, "objects", "object", isObject);
    for (const Entry& e : maps) {
        checkFields(e.label, *e.entry, {"name", "class", "params", "properties"});
        // The cast relies on createAll having let through only instances that passed isMap.
        names_.maps[(*e.entry)["name"].get<std::string>()] = static_cast<Texmap*>(e.made);
        static_cast<Texmap*>(e.made)->SetName((*e.entry)["name"].get<std::string>());
    }
    for (const Entry& e : mtls) {
        checkFields(e.label, *e.entry, {"name", "class", "params", "effectsID"});
        names_.mtls[(*e.entry)["name"].get<std::string>()] = static_cast<Mtl*>(e.made);
        static_cast<Mtl*>(e.made)->SetName((*e.entry)["name"].get<std::string>());
        static_cast<Mtl*>(e.made)->SetGBufID(idField(e.label, *e.entry, "effectsID"));
    }
    for (const Entry& e : objects) {
        checkFields(e.label, *e.entry,
                    {"name", "class", "params", "position", "rotation", "scale", "target", "parent",
                     "material", "keys", "objectID", "renderable", "modifiers", "exclusion"});
        // Stored before the next field is read: a bad "objectID" would otherwise leave the node
        // without an owner.
        auto* node = new INode;
        nodes_.push_back(node);
        node->SetGBufID(ULONG(idField(e.label, *e.entry, "objectID")));
        // A bake's target shapes the result without being seen in it.
        if (e.entry->contains("renderable")) {
            const json& r = (*e.entry)["renderable"];
            if (!r.is_boolean())
                refuse(e.label, "\"renderable\" expects true or false");
            node->SetRenderable(r.get<bool>());
        }
        // The vector must not grow or be copied after this, or the stored address would dangle.
        entryOf_[node] = &e;
        node->SetName((*e.entry)["name"].get<std::string>().c_str());
        node->SetObjectRef(static_cast<Object*>(e.made));
        names_.nodes[node->GetName()] = node;
    }
    // Starts only when all three tables are complete, so a map can name an object and an object
    // can name a material, whatever their order in the file.
    for (const auto* list : {&maps, &mtls, &objects})
        for (const Entry& e : *list)
            setParams(e);
    for (const Entry& e : maps)
        setProperties(e.label, *e.entry, e.made);
    for (const Entry& e : objects)
        addModifiers(e);
    for (const Entry& e : objects)
        linkObject(e);
    for (const Entry& e : objects)
        setExclusion(e);
    // Parents take their keys before their children, whose world transforms depend on them.
    std::vector<INode*> order;
    // A depth-first walk with its own stack; a parent is written to the order before its children
    // are pushed. For A with children B and C the order is A, C, B; siblings don't depend on each
    // other. Every object is reached, since without cycles each chain of parents ends at a
    // parentless node.
    for (INode* n : nodes_)
        if (!n->GetParentNode()) {
            std::vector<INode*> todo{n};
            while (!todo.empty()) {
                INode* x = todo.back();
                todo.pop_back();
                order.push_back(x);
                for (int c = 0; c < x->NumberOfChildren(); ++c)
                    todo.push_back(x->GetChildNode(c));
            }
        }
    // The order holds only the file's objects because it was collected before target nodes
    // existed; for one of those the lookup would insert and then dereference a null pointer.
    for (INode* n : order)
        placeObject(*entryOf_[n]);
    for (const Entry& e : objects)
        addTargetNode(e);
    // Works on a copy, so a refusal before the commit leaves the caller's settings as they were.
    RenderSettings s = settings;
    readRender(doc, s);
    s.metresPerUnit = metres;
    s.elements = createElements(doc);
    createEffects(doc);
    // Includes the names of the target nodes, as they too are taken by now.
    std::set<std::string> taken;
    for (const auto& [name, node] : names_.nodes)
        taken.insert(name);
    std::string why;
    // Checked while a refusal can still be undone by the destructor alone.
    if (!checkCreations(doc, taken, why))
        throw Refused{why};
    s.calls = readCalls(doc);

    // Set before the first node is attached, so that the destructor can't delete nodes the scene
    // has taken.
    committed_ = true;
    for (Effect* e : effects_)
        ip_->AddEffect(e);
    // Children come along with their parents; attaching them to the root as well would undo the
    // links made by linkObject.
    for (INode* n : nodes_)
        if (!n->GetParentNode())
            ip_->GetRootNode()->AttachChild(n);
    if (!s.environment.empty()) {
        ip_->SetEnvironmentMap(names_.maps.at(s.environment));
        ip_->SetUseEnvironmentMap(TRUE);
    }
    settings = s;
    // Creation by clicks runs in the built scene, as the user would click in it.
    if (!runCreations(ip_, doc, why)) {
        // The destructor no longer removes the nodes, since committed_ is set, so the clearing is
        // done here. It resets the scene as a whole and not just the nodes of this file.
        ip_->ResetScene();  // a refused scene leaves nothing behind, the created nodes included
        throw Refused{why};
    }
}

}  // namespace

// Turns the builder's exceptions into false and a message; types not caught below go on to the
// caller. The file's calls are left in the settings and not run here.
bool loadSceneJson(const std::string& text, Interface* ip, RenderSettings& settings,
                   std::string& error) {
    if (!ip) {
        error = "no host interface";
        return false;
    }
    // Must come before the build, which finds every class through the class directory.
    host::registerBuiltinClasses();
    json doc;
    if (!readSceneJson(text, doc, error))
        return false;
    try {
        // Lives inside the try block, so its destructor has already cleaned up when a handler
        // runs.
        SceneBuilder builder(ip);
        builder.build(doc, settings);
    } catch (const Refused& r) {
        error = r.message;
        return false;
    } catch (const json::exception& e) {
        // Catches what the explicit checks don't: errors the JSON library raises itself while
        // values are read.
        error = std::string("scene: ") + e.what();
        return false;
    }
    return true;
}

// Puts the path before the message, as in: scene.json: map "m1": the name is used twice. The scene
// folder is not taken from the path; it has to be in the settings already, because build resolves
// file names with it.
bool loadSceneJsonFile(const std::string& path, Interface* ip, RenderSettings& settings,
                       std::string& error) {
    // Binary mode hands the parser the bytes unchanged, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!loadSceneJson(text.str(), ip, settings, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace lumohost
