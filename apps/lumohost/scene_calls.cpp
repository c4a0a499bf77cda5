/*
 * Calls a function that a scene node publishes, from one line of text. parseCall splits the text
 * without looking at the scene; runCall then finds the node, its interface and the function,
 * converts the JSON arguments, invokes the function and turns its value into text. A failure
 * returns false with the reason in `why`. The converters word theirs as the end of a sentence,
 * because runCall puts the function and argument in front.
 */
#include "scene_calls.h"

#include <cmath>

#include <host/control.h>
#include <host/fpinterface.h>
#include <host/scripting.h>

#include "scene_json_reader.h"

namespace lumohost {

namespace {

using json = nlohmann::ordered_json;

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

bool isName(const std::string& s) {
    return !s.empty() && s.find_first_of("()") == std::string::npos;
}

// The argument as the declared parameter takes it; false with the reason.
bool toValue(Interface* ip, const json& arg, int type, FPValue& value, std::string& why) {
    // A break means the argument has the wrong JSON kind or range and leads to the shared
    // "expects" message below; cases with a more exact reason set `why` and return themselves.
    switch (type) {
        case TYPE_STRING:
        case TYPE_FILENAME:
            if (!arg.is_string())
                break;
            value = FPValue::String(arg.get<std::string>());
            return true;
        case TYPE_BOOL:
            // Whole numbers serve as booleans too: 0 is false and 2 is true, but 1.0 is refused
            // because JSON reads it as a floating-point number.
            if (!arg.is_boolean() && !arg.is_number_integer())
                break;
            value = FPValue::Bool(arg.is_boolean() ? arg.get<bool>() : arg.get<long long>() != 0);
            return true;
        case TYPE_INT:
            // The range is symmetric, so -2147483647 is accepted and -2147483648 is not.
            if (!arg.is_number_integer() || std::llabs(arg.get<long long>()) > 0x7fffffffLL)
                break;
            value = FPValue::Int(int(arg.get<long long>()));
            return true;
        case TYPE_FLOAT:
        case TYPE_WORLD:
        case TYPE_ANGLE:
            // is_number() also holds for whole numbers, so 5 can be given without a decimal point.
            if (!arg.is_number() || !std::isfinite(arg.get<double>()))
                break;
            value = FPValue::Float(arg.get<float>());
            return true;
        case TYPE_INODE:
            // null passes "no node" on purpose, while a name that isn't found is an error.
            if (arg.is_null()) {
                value = FPValue::Node(nullptr);
                return true;
            }
            if (!arg.is_string())
                break;
            if (INode* n = ip->GetINodeByName(arg.get<std::string>().c_str())) {
                value = FPValue::Node(n);
                return true;
            }
            why = "names no node " + quoted(arg.get<std::string>());
            return false;
        default:
            why = "has a type the command line cannot give";
            return false;
    }
    why = "expects " +
          std::string(type == TYPE_INODE                             ? "a node name"
                      : type == TYPE_STRING || type == TYPE_FILENAME ? "a text"
                      : type == TYPE_BOOL                            ? "true or false"
                      : type == TYPE_INT                             ? "a whole number"
                                                                     : "a number") +
          ", not " + arg.dump();
    return false;
}

// A value without a declared type, from its JSON kind.
bool untypedValue(Interface* ip, const json& arg, FPValue& value, std::string& why) {
    // The order matters: is_number() is true for integers as well, so they are tested first. 3
    // goes as an int and 3.0 as a float. A string goes as text even when a node has that name, and
    // null, arrays and objects are refused.
    if (arg.is_boolean())
        return toValue(ip, arg, TYPE_BOOL, value, why);
    if (arg.is_number_integer())
        return toValue(ip, arg, TYPE_INT, value, why);
    if (arg.is_number())
        return toValue(ip, arg, TYPE_FLOAT, value, why);
    if (arg.is_string())
        return toValue(ip, arg, TYPE_STRING, value, why);
    why = "cannot be given as " + arg.dump();
    return false;
}

// The declared type only decides the void case; otherwise the value's own type picks the format.
// Texts and node names are dumped as JSON, so their quotes tell a node named "undefined" from the
// bare word for no node.
std::string resultText(const FPValue& v, int resultType) {
    if (resultType == TYPE_VOID)
        return "ok";
    switch (v.type) {
        case TYPE_INT:
            return std::to_string(v.i);
        case TYPE_BOOL:
            return v.i ? "true" : "false";
        case TYPE_FLOAT:
            return json(v.f).dump();
        case TYPE_STRING:
            return json(v.s).dump();
        case TYPE_INODE:
            return v.n ? json(std::string(v.n->GetName())).dump() : "undefined";
        default:
            return "undefined";
    }
}

// The node's published interface of that name: on its object, the object's base, or its
// transform controller.
FPInterface* findInterface(INode* node, const std::string& name) {
    // The first match wins, so an interface on the object hides one of the same name on its base
    // or controller. A node without an object can still offer its controller's interfaces.
    Object* object = node->GetObjectRef();
    for (Animatable* a : {static_cast<Animatable*>(object),
                          static_cast<Animatable*>(object ? object->FindBaseObject() : nullptr),
                          static_cast<Animatable*>(node->GetTMController())})
        if (FPInterface* fpi = host::FindInterfaceByName(a, name.c_str()))
            return fpi;
    return nullptr;
}

}  // namespace

bool parseCall(const std::string& text, SceneCall& call, std::string& why) {
    // The first colon ends the node name, and the other marks are searched for after it, so a node
    // name may hold dots and parentheses but no colon. "Ball (1):Rig.get(2)" gives node "Ball
    // (1)", interface "Rig" and function "get".
    const std::size_t colon = text.find(':');
    const std::size_t open = text.find('(', colon == std::string::npos ? 0 : colon);
    const std::size_t dot = colon == std::string::npos ? std::string::npos : text.find('.', colon);
    // A dot past the parenthesis belongs to an argument, as in "Ball:get(1.5)", which names no
    // interface and is refused. Empty text has no colon, so back() is never reached for it.
    if (colon == std::string::npos || dot == std::string::npos || open == std::string::npos ||
        dot > open || text.back() != ')') {
        why = "expects NODE:INTERFACE.FUNCTION(ARGUMENTS)";
        return false;
    }
    call.node = text.substr(0, colon);
    call.interfaceName = text.substr(colon + 1, dot - colon - 1);
    call.function = text.substr(dot + 1, open - dot - 1);
    if (call.node.empty() || !isName(call.interfaceName) || !isName(call.function)) {
        why = "expects NODE:INTERFACE.FUNCTION(ARGUMENTS), each name not empty";
        return false;
    }
    std::string error;
    // Brackets turn the argument list into one JSON array, so "()" gives an empty one. The length
    // leaves out the final parenthesis: "a:b.c(7)" has 8 characters with the opening one at 5, so
    // 8 - 5 - 2 = 1 character is kept.
    if (!readSceneJson("[" + text.substr(open + 1, text.size() - open - 2) + "]", call.args,
                       error)) {
        why = "its arguments are no JSON values: " + error;
        return false;
    }
    return true;
}

bool runCall(Interface* ip, const SceneCall& call, std::string& result, std::string& why) {
    INode* node = ip->GetINodeByName(call.node.c_str());
    if (!node) {
        why = "no node " + quoted(call.node);
        return false;
    }
    FPInterface* fpi = findInterface(node, call.interfaceName);
    if (!fpi) {
        why = "node " + quoted(call.node) + " has no interface " + quoted(call.interfaceName);
        return false;
    }
    const FPFunctionDef* f = fpi->GetDesc()->FindFunction(call.function.c_str());
    if (!f) {
        why =
            "interface " + quoted(call.interfaceName) + " has no function " + quoted(call.function);
        return false;
    }
    const std::string fn = "function " + quoted(call.function);
    // A function with variable arguments skips the count check and has its values typed by their
    // JSON kind. For the others, this check is what keeps params[i] in range in the loop below.
    const bool varArgs = (f->flags & FP_VAR_ARGS) != 0;
    if (!varArgs && call.args.size() != f->params.size()) {
        why = fn + " takes " + std::to_string(f->params.size()) + " argument(s), not " +
              std::to_string(call.args.size());
        return false;
    }
    FPParams params;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        FPValue v;
        const bool ok = varArgs ? untypedValue(ip, call.args[i], v, why)
                                : toValue(ip, call.args[i], f->params[i].type, v, why);
        if (!ok) {
            // Completes the converter's reason, for example: function "move": argument "x" expects
            // a number, not "a". Variable arguments are numbered from 1 instead.
            why = fn + ": argument " +
                  (varArgs ? std::to_string(i + 1) : quoted(f->params[i].internal_name)) + " " +
                  why;
            return false;
        }
        params.params.push_back(std::move(v));
    }
    FPValue out;
    FPStatus status;
    // A script error raised inside the function becomes an ordinary failure with its message;
    // other exceptions pass through to the caller.
    try {
        status = fpi->Invoke(f->ID, ip->GetTime(), out, &params);
    } catch (const host::ScriptRuntimeError& e) {
        why = fn + ": " + e.what();
        return false;
    }
    // The status tells whether the call was accepted, apart from the value it returned; `result`
    // is written only after this test.
    if (status != FPS_OK) {
        why = fn + " refused its arguments";
        return false;
    }
    result = resultText(out, f->result_type);
    return true;
}

}  // namespace lumohost
