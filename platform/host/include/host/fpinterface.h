// Function publishing: an object exposes named properties and functions to the host's
// scripting through an interface descriptor, and scripts call them by id with typed values.
// A call whose arguments are missing or of the wrong type is refused before it reaches the
// object's dispatch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "host/class_id.h"
#include "host/iparamb2.h"
#include "host/time.h"

class ClassDesc;
class INode;

using FunctionID = int;
using FPStatus = int;
constexpr FPStatus FPS_FAIL = 0;
constexpr FPStatus FPS_OK = 1;
constexpr FPStatus FPS_NO_SUCH_FUNCTION = -1;

constexpr ULONG FP_MIXIN = 0x0004;
// A function flag: the function takes any number of arguments and declares no parameters; its
// dispatch checks them itself.
constexpr ULONG FP_VAR_ARGS = 0x0002;

// The result type of a function that returns nothing.
constexpr int TYPE_VOID = -3;

// The scripting system's "undefined".
constexpr int TYPE_VALUE_UNDEFINED = -2;

// A table of nodes, as scripts pass node arrays.
class INodeTab {
  public:
    int Count() const { return static_cast<int>(nodes_.size()); }
    INode* operator[](int i) const { return nodes_[std::size_t(i)]; }
    void Append(INode* n) { nodes_.push_back(n); }
    // Appends the node unless the table holds it already.
    void AppendUnique(INode* n) {
        for (INode* m : nodes_)
            if (m == n)
                return;
        nodes_.push_back(n);
    }

  private:
    std::vector<INode*> nodes_;
};

// One typed value of a call: an int (TYPE_INT, TYPE_BOOL), a float (TYPE_FLOAT), a node table
// (TYPE_INODE_TAB), a string (TYPE_STRING, held by the value) or undefined.
struct FPValue {
    int type = TYPE_VALUE_UNDEFINED;
    int i = 0;
    std::shared_ptr<INodeTab> n_tab;
    float f = 0;
    // A node (TYPE_INODE; null for none) and a text (TYPE_STRING).
    INode* n = nullptr;
    std::string s;

    static FPValue Int(int v) {
        FPValue value;
        value.type = TYPE_INT;
        value.i = v;
        return value;
    }
    static FPValue Bool(bool v) {
        FPValue value;
        value.type = TYPE_BOOL;
        value.i = v ? 1 : 0;
        return value;
    }
    static FPValue Float(float v) {
        FPValue value;
        value.type = TYPE_FLOAT;
        value.f = v;
        return value;
    }
    static FPValue Node(INode* node) {
        FPValue value;
        value.type = TYPE_INODE;
        value.n = node;
        return value;
    }
    static FPValue String(std::string text) {
        FPValue value;
        value.type = TYPE_STRING;
        value.s = std::move(text);
        return value;
    }
    static FPValue NodeTab(std::shared_ptr<INodeTab> t) {
        FPValue value;
        value.type = TYPE_INODE_TAB;
        value.n_tab = std::move(t);
        return value;
    }
    bool IsUndefined() const { return type == TYPE_VALUE_UNDEFINED; }
};

struct FPParams {
    std::vector<FPValue> params;
    int Count() const { return static_cast<int>(params.size()); }
};

struct FPPropertyDef {
    const char* internal_name;
    FunctionID getter_ID;
    FunctionID setter_ID;
    int type;
};

// A declared parameter of a function: its type and, when `has_range` is set, the closed range
// [low, high] that a numeric argument must lie in.
struct FPParamDef {
    const char* internal_name;
    int type;
    bool has_range = false;
    double low = 0;
    double high = 0;
};

struct FPFunctionDef {
    FunctionID ID;
    const char* internal_name;
    int result_type;  // TYPE_VOID for none
    ULONG flags;      // FP_VAR_ARGS: `params` is empty and the arguments are not checked
    std::vector<FPParamDef> params;
};

class FPInterfaceDesc {
  public:
    FPInterfaceDesc(Interface_ID id, const char* internalName, int description, ClassDesc* cd,
                    ULONG flags, std::vector<FPPropertyDef> props,
                    std::vector<FPFunctionDef> functions = {});
    // Descriptors are published while they exist (a module's, until it is unloaded).
    ~FPInterfaceDesc();
    FPInterfaceDesc(const FPInterfaceDesc&) = delete;
    FPInterfaceDesc& operator=(const FPInterfaceDesc&) = delete;
    const FPPropertyDef* FindProperty(const char* name) const;
    const FPPropertyDef* FindProperty(FunctionID id) const;
    const FPFunctionDef* FindFunction(const char* name) const;
    const FPFunctionDef* FindFunction(FunctionID id) const;

    Interface_ID ID;
    const char* internal_name;
    int description;
    ClassDesc* cd;
    ULONG flags;
    std::vector<FPPropertyDef> props;
    std::vector<FPFunctionDef> functions;
};

class FPInterface : public BaseInterface {
  public:
    virtual FPInterfaceDesc* GetDesc() = 0;
    Interface_ID GetID() override { return GetDesc()->ID; }
    // Calls function (or property accessor) fid. Setters are refused unless their first
    // argument has the property's type; a declared function unless its arguments match its
    // parameters in number, type and range (an int is taken where a float is declared).
    FPStatus Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p = nullptr);

  protected:
    virtual FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) = 0;
};

class FPMixinInterface : public FPInterface {};
// An interface published once for a class (on its descriptor), not per object.
class FPStaticInterface : public FPInterface {};

namespace host {

// Scripting access by property name: FPS_NO_SUCH_FUNCTION for an unknown name, FPS_FAIL for
// a value of the wrong type.
FPStatus GetProperty(FPInterface* fpi, const char* name, FPValue& out, TimeValue t = 0);
FPStatus SetProperty(FPInterface* fpi, const char* name, const FPValue& value, TimeValue t = 0);
// The object's published interface that has the property, or null.
FPInterface* FindPropertyInterface(Animatable* object, const char* name);

// Scripting calls a function by name: FPS_NO_SUCH_FUNCTION when no published interface of the
// object has it, FPS_FAIL when the arguments do not fit its parameters.
FPStatus CallFunction(Animatable* object, const char* name, FPValue& result,
                      const std::vector<FPValue>& args = {}, TimeValue t = 0);
// The object's published interface that has the function, or null.
FPInterface* FindFunctionInterface(Animatable* object, const char* name);
// The object's published interface of that internal name, or null.
FPInterface* FindInterfaceByName(Animatable* object, const char* interfaceName);

}  // namespace host
