// Parameter blocks: a class declares its parameters once, statically, in a ParamBlockDesc2
// (ids, internal names, types, defaults, ranges, flags and the controls that show them); each
// object then owns IParamBlock2 instances that hold the values, per time where animated.
//
//   static ParamBlockDesc2 params(
//       0, "Params", 0, GetMyDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
//       Rollout{IDD_PARAMS, IDS_PARAMETERS, 0, 0, &myDlgProc},
//       {Param(my_length, "length", TYPE_WORLD, P_ANIMATABLE, IDS_LENGTH)
//            .def(15.0).range(1e-6, 1e6).spinner(EDITTYPE_UNIVERSE, IDC_LEN_EDIT, IDC_LEN_SPIN,
//            SPIN_AUTOSCALE),
//        Param(my_mode, "mode", TYPE_INT, 0, IDS_MODE).def(1).range(0, 1).radio({IDC_A, IDC_B})});
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/matrix3.h"
#include "host/ref.h"

class ClassDesc2;
class Control;
class IParamMap2;
class ParamMap2UserDlgProc;
class INode;
class Texmap;
class Mtl;
using MapID = int;
namespace MaxSDK::AssetManagement {
class AssetUser;
}

enum ParamType2 {
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_RGBA = 2,
    TYPE_POINT3 = 3,
    TYPE_BOOL = 4,
    TYPE_ANGLE = 5,
    TYPE_PCNT_FRAC = 6,
    TYPE_WORLD = 7,
    TYPE_STRING = 8,
    TYPE_FILENAME = 9,
    TYPE_COLOR_CHANNEL = 11,
    TYPE_TIMEVALUE = 12,
    TYPE_RADIOBTN_INDEX = 13,
    TYPE_MTL = 14,
    TYPE_TEXMAP = 15,
    TYPE_INODE = 17,
    TYPE_REFTARG = 18,
    TYPE_INDEX = 19,
    TYPE_TAB = 0x800,  // or'ed into a type: the parameter is a table of values
};
constexpr ParamType2 TypeTab(ParamType2 t) {
    return static_cast<ParamType2>(t | TYPE_TAB);
}
constexpr ParamType2 BaseType(ParamType2 t) {
    return static_cast<ParamType2>(t & ~TYPE_TAB);
}
constexpr bool IsTab(ParamType2 t) {
    return (t & TYPE_TAB) != 0;
}
constexpr ParamType2 TYPE_FLOAT_TAB = TypeTab(TYPE_FLOAT);
constexpr ParamType2 TYPE_INT_TAB = TypeTab(TYPE_INT);
constexpr ParamType2 TYPE_BOOL_TAB = TypeTab(TYPE_BOOL);
constexpr ParamType2 TYPE_POINT3_TAB = TypeTab(TYPE_POINT3);
constexpr ParamType2 TYPE_INODE_TAB = TypeTab(TYPE_INODE);
constexpr ParamType2 TYPE_TEXMAP_TAB = TypeTab(TYPE_TEXMAP);
constexpr ParamType2 TYPE_MTL_TAB = TypeTab(TYPE_MTL);
constexpr ParamType2 TYPE_STRING_TAB = TypeTab(TYPE_STRING);

// Block flags.
constexpr int P_CLASS_PARAMS = 0x0001;
constexpr int P_AUTO_CONSTRUCT = 0x0002;
constexpr int P_AUTO_UI = 0x0004;
constexpr int P_USE_PARAMS = 0x0008;
// The block's parameters are shown in several rollouts: each parameter names its map
// (ParamDef::map_id), each map has its Rollout.
constexpr int P_MULTIMAP = 0x0080;

// Parameter flags.
constexpr int P_ANIMATABLE = 0x0001;
constexpr int P_TRANSIENT = 0x0002;  // not saved
constexpr int P_NO_INIT = 0x0004;
constexpr int P_INVISIBLE = 0x0010;
constexpr int P_RESET_DEFAULT = 0x0020;
constexpr int P_SUBANIM = 0x0040;
constexpr int P_NO_REF = 0x0100;
constexpr int P_SUBTEX = 0x0800;
constexpr int P_VARIABLE_SIZE = 0x1000;
constexpr int P_READ_ONLY = 0x8000;

// The control kind that shows a parameter in its rollout.
enum ControlType2 {
    TYPE_NONE_UI = -1,
    TYPE_SPINNER = 0,
    TYPE_RADIO,
    TYPE_SINGLECHEKBOX,
    TYPE_COLORSWATCH,
    TYPE_EDITBOX,
    TYPE_CHECKBUTTON,
    TYPE_PICKNODEBUTTON,
    TYPE_TEXMAPBUTTON,
    TYPE_MTLBUTTON,
    TYPE_INT_COMBOBOX,    // a drop-down list of strings; the value is the chosen index
    TYPE_NODELISTBOX,     // a node table's list with Add, Replace and Delete buttons
    TYPE_FILEOPENBUTTON,  // shows the file's name; a click opens the file dialog
};

// What a spinner's edit box accepts and shows.
enum EditSpinnerType {
    EDITTYPE_FLOAT,
    EDITTYPE_INT,
    EDITTYPE_UNIVERSE,  // world units
    EDITTYPE_POS_FLOAT,
    EDITTYPE_POS_INT,
    EDITTYPE_POS_UNIVERSE,
    EDITTYPE_TIME,  // ticks, shown in frames
};
constexpr float SPIN_AUTOSCALE = -1.0f;

// A value on its way into a parameter, as accessors and validators see it: the number in
// `f` (floats) or `i` (integers and booleans), the vector in `p`, the reference in `r`.
struct PB2Value {
    float f = 0;
    int i = 0;
    Point3 p;
    ReferenceTarget* r = nullptr;
};

// Called by the block while a parameter that names it is set, before the value is stored:
// Set may change the value.
class PBAccessor {
  public:
    virtual ~PBAccessor() = default;
    virtual void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) = 0;
    virtual MSTR GetLocalName(ReferenceMaker*, ParamID, int) { return {}; }
};

// Decides whether a reference may go into a parameter (a picked node); a refused one is not
// stored.
class PBValidator {
  public:
    virtual ~PBValidator() = default;
    virtual BOOL Validate(PB2Value&) { return TRUE; }
    virtual BOOL Validate(PB2Value& v, ReferenceMaker*, ParamID, int) { return Validate(v); }
};

// One parameter of a block descriptor. Numbers (defaults, ranges) are kept as doubles, which
// hold every int and float exactly; the parameter's type decides how they are read.
struct ParamDef {
    ParamID ID = -1;
    const char* int_name = "";
    ParamType2 type = TYPE_INT;
    int flags = 0;
    int local_name = 0;  // string-table id of the name shown to users
    double default_value = 0;
    Point3 default_point;
    std::string default_text;
    bool has_range = false;
    double range_low = 0, range_high = 0;
    ControlType2 ctrl_type = TYPE_NONE_UI;
    EditSpinnerType spin_type = EDITTYPE_FLOAT;
    std::vector<int> ctrl_IDs;  // spinners: edit box then spinner; radio buttons: one per value
    float scale = SPIN_AUTOSCALE;
    int tab_size = 0;  // initial count of a table parameter
    int sub_tex = -1;
    MapID map_id = 0;             // the rollout of a P_MULTIMAP block that shows the parameter
    std::vector<int> item_names;  // drop-down lists: string ids of the items, in value order
    // File names: the file dialog's title and its filter ("Text|*.ext|...|", '|' separated),
    // both string ids; the host's asset type of the file.
    int caption = 0;
    int file_types = 0;
    int asset_type = 0;
    // The control ids are fixed by the deliverable (not taken from its counter): generated
    // rollouts give a fixed-id spinner's label the id edit id + 4000.
    bool fixed_ids = false;
    PBAccessor* accessor = nullptr;
    PBValidator* validator = nullptr;
    // User-interface tags with a value of their own (tag, value), kept as given.
    std::vector<std::pair<int, int>> ui_tags;
    // A switch (a bool parameter) whose value enables the controls of these parameters of the
    // same map; and whether the parameter's own controls start enabled when a rollout opens.
    std::vector<ParamID> enable_ctrls;
    bool enabled = true;

    ParamDef& pAccessor(PBAccessor* a) {
        accessor = a;
        return *this;
    }
    ParamDef& pValidator(PBValidator* v) {
        validator = v;
        return *this;
    }
    ParamDef& uiTag(int tag, int value) {
        ui_tags.emplace_back(tag, value);
        return *this;
    }
    ParamDef& def(double v) {
        default_value = v;
        return *this;
    }
    ParamDef& defPoint(const Point3& p) {
        default_point = p;
        return *this;
    }
    ParamDef& defText(const char* text) {
        default_text = text ? text : "";
        return *this;
    }
    ParamDef& range(double lo, double hi) {
        has_range = true;
        range_low = lo;
        range_high = hi;
        return *this;
    }
    ParamDef& spinner(EditSpinnerType kind, int editId, int spinId, float spinScale) {
        ctrl_type = TYPE_SPINNER;
        spin_type = kind;
        ctrl_IDs = {editId, spinId};
        scale = spinScale;
        return *this;
    }
    // A point's three spinners: edit box and spinner ids for x, then y, then z.
    ParamDef& pointSpinners(EditSpinnerType kind, std::initializer_list<int> ids, float spinScale) {
        ctrl_type = TYPE_SPINNER;
        spin_type = kind;
        ctrl_IDs = ids;
        scale = spinScale;
        return *this;
    }
    ParamDef& checkBox(int id) {
        ctrl_type = TYPE_SINGLECHEKBOX;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& checkButton(int id) {
        ctrl_type = TYPE_CHECKBUTTON;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& radio(std::initializer_list<int> ids) {
        ctrl_type = TYPE_RADIO;
        ctrl_IDs = ids;
        return *this;
    }
    ParamDef& pickNodeButton(int id) {
        ctrl_type = TYPE_PICKNODEBUTTON;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& texmapButton(int id) {
        ctrl_type = TYPE_TEXMAPBUTTON;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& mtlButton(int id) {
        ctrl_type = TYPE_MTLBUTTON;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& colorSwatch(int id) {
        ctrl_type = TYPE_COLORSWATCH;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& editBox(int id) {
        ctrl_type = TYPE_EDITBOX;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& comboBox(int id, std::initializer_list<int> itemStringIds) {
        ctrl_type = TYPE_INT_COMBOBOX;
        ctrl_IDs = {id};
        item_names = itemStringIds;
        return *this;
    }
    // A list box and its buttons; 0 for a button the rollout doesn't have.
    ParamDef& nodeListBox(int listId, int addId, int replaceId, int deleteId) {
        ctrl_type = TYPE_NODELISTBOX;
        ctrl_IDs = {listId, addId, replaceId, deleteId};
        return *this;
    }
    ParamDef& fileOpenButton(int id) {
        ctrl_type = TYPE_FILEOPENBUTTON;
        ctrl_IDs = {id};
        return *this;
    }
    ParamDef& fileDialog(int captionId, int fileTypesId) {
        caption = captionId;
        file_types = fileTypesId;
        return *this;
    }
    ParamDef& assetType(int type) {
        asset_type = type;
        return *this;
    }
    ParamDef& enableCtrls(std::initializer_list<ParamID> ids) {
        enable_ctrls = ids;
        return *this;
    }
    ParamDef& initiallyDisabled() {
        enabled = false;
        return *this;
    }
    ParamDef& fixedIds() {
        fixed_ids = true;
        return *this;
    }
    ParamDef& map(MapID id) {
        map_id = id;
        return *this;
    }
    ParamDef& table(int initialCount) {
        type = TypeTab(type);
        tab_size = initialCount;
        return *this;
    }
    ParamDef& subTex(int n) {
        sub_tex = n;
        return *this;
    }

    bool IsAnimatable() const { return (flags & P_ANIMATABLE) != 0; }
};

inline ParamDef Param(ParamID id, const char* internalName, ParamType2 type, int flags,
                      int localName) {
    ParamDef d;
    d.ID = id;
    d.int_name = internalName;
    d.type = type;
    d.flags = flags;
    d.local_name = localName;
    return d;
}

// The rollout a block opens: a dialog of the module, its title's string id and the user
// procedure that adds behaviour the bindings don't cover.
struct Rollout {
    int dialogId = 0;
    int titleId = 0;
    int testFlags = 0;
    int rollupFlags = 0;
    ParamMap2UserDlgProc* dlgProc = nullptr;
    MapID map = 0;  // which map of a P_MULTIMAP block
};

// While suspended (calls nest), setting a value in animate mode sets it without a key.
void SuspendAnimate();
void ResumeAnimate();

class ParamBlockDesc2 {
  public:
    ParamBlockDesc2(BlockID id, const char* internalName, int localName, ClassDesc2* cd, int flags,
                    int refNo, std::initializer_list<ParamDef> params);
    // A block whose parameters are made by code (long regular runs of them).
    ParamBlockDesc2(BlockID id, const char* internalName, int localName, ClassDesc2* cd, int flags,
                    int refNo, std::vector<ParamDef> params);
    ParamBlockDesc2(BlockID id, const char* internalName, int localName, ClassDesc2* cd, int flags,
                    int refNo, const Rollout& rollout, std::initializer_list<ParamDef> params);
    // A P_MULTIMAP block: one rollout per map.
    ParamBlockDesc2(BlockID id, const char* internalName, int localName, ClassDesc2* cd, int flags,
                    int refNo, const std::vector<Rollout>& maps,
                    std::initializer_list<ParamDef> params);
    ParamBlockDesc2(const ParamBlockDesc2&) = delete;
    ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

    int Count() const { return static_cast<int>(paramdefs.size()); }
    int IDtoIndex(ParamID id) const;
    ParamID IndextoID(int i) const { return i >= 0 && i < Count() ? paramdefs[i].ID : ParamID(-1); }
    // The parameter of id `id`, or null.
    const ParamDef* FindParamDef(ParamID id) const;
    const ParamDef* FindParamDef(const char* internalName) const;
    ParamDef& GetParamDef(ParamID id);
    bool HasRollout() const { return dlg_template != 0; }
    // The maps of the block: one for a plain block (its rollout), one per rollout of a
    // P_MULTIMAP block.
    int NumMaps() const { return rollouts.empty() ? 1 : static_cast<int>(rollouts.size()); }
    // The rollout of map `id`, or null.
    const Rollout* GetRollout(MapID id) const;
    // The user procedure of the block's rollout, set while an object is edited (a class can
    // make one per object it edits): a rollout open now takes it at once.
    void SetUserDlgProc(ParamMap2UserDlgProc* proc);

    BlockID ID;
    const char* int_name;
    int local_name;
    ClassDesc2* cd;
    int flags;
    int ref_no;
    int dlg_template = 0;
    int title = 0;
    int test_flags = 0;
    int rollup_flags = 0;
    ParamMap2UserDlgProc* dlgProc = nullptr;
    std::vector<ParamDef> paramdefs;
    std::vector<Rollout> rollouts;

  private:
    // The first rollout is also the block's own (dlg_template, title, ...).
    void useFirstRollout();
};

class IParamBlock2 : public ReferenceTarget {
  public:
    IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);
    ~IParamBlock2() override;

    ParamBlockDesc2* GetDesc() { return desc_; }
    BlockID ID() const { return desc_->ID; }
    ReferenceMaker* GetOwner() { return owner_; }
    void SetOwner(ReferenceMaker* owner) { owner_ = owner; }
    int NumParams() const { return desc_->Count(); }
    ParamID IndextoID(int i) const { return desc_->IndextoID(i); }
    int IDtoIndex(ParamID id) const { return desc_->IDtoIndex(id); }
    ParamDef& GetParamDef(ParamID id) { return desc_->GetParamDef(id); }
    ParamType2 GetParameterType(ParamID id);

    // A controller that drives an animatable number, colour or point parameter in place of its
    // own values (kept as a reference of the block, saved and cloned with it); null gives the
    // values back. Numbers take float controllers, colours and points point controllers. The
    // controller starts from the parameter's value at time 0. False for any other kind of
    // parameter or controller.
    BOOL SetControllerByID(ParamID id, int tabIndex, Control* control);
    Control* GetControllerByID(ParamID id, int tabIndex = 0);

    // Setting a value clamps it to the parameter's range, notifies the dependents with
    // REFMSG_CHANGE and refreshes an open rollout. FALSE for an unknown id, a wrong type or
    // a table index out of range.
    BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, double v, int tabIndex = 0) {
        return SetValue(id, t, static_cast<float>(v), tabIndex);
    }
    BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const char* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, INode* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, Texmap* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, Mtl* v, int tabIndex = 0);

    // Reading narrows `valid` to the time around t over which the value holds.
    BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, Color& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, const char*& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, Mtl*& v, Interval& valid, int tabIndex = 0);

    // File names as assets (the parameter's asset type): SetValue stores the asset's file name.
    BOOL SetValue(ParamID id, TimeValue t, const MaxSDK::AssetManagement::AssetUser& v,
                  int tabIndex = 0);
    MaxSDK::AssetManagement::AssetUser GetAssetUser(ParamID id, TimeValue t = 0, int tabIndex = 0);

    float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0);
    int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0);
    TimeValue GetTimeValue(ParamID id, TimeValue t = 0, int tabIndex = 0) {
        return GetInt(id, t, tabIndex);
    }
    Point3 GetPoint3(ParamID id, TimeValue t = 0, int tabIndex = 0);
    Color GetColor(ParamID id, TimeValue t = 0, int tabIndex = 0);
    const char* GetStr(ParamID id, TimeValue t = 0, int tabIndex = 0);
    ReferenceTarget* GetReferenceTarget(ParamID id, TimeValue t = 0, int tabIndex = 0);
    INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0);
    Texmap* GetTexmap(ParamID id, TimeValue t = 0, int tabIndex = 0);
    Mtl* GetMtl(ParamID id, TimeValue t = 0, int tabIndex = 0);

    // Tables: a non-table parameter has one value.
    int Count(ParamID id);
    int SetCount(ParamID id, int n);
    int Delete(ParamID id, int start, int num);
    // Inserts `num` entries before entry `start` (at most the count), taking their values from
    // `values` (defaults where it is null); the number inserted, 0 when refused. Append
    // inserts after the last entry.
    int Insert(ParamID id, int start, int num, const int* values);
    int Insert(ParamID id, int start, int num, const float* values);
    int Insert(ParamID id, int start, int num, const Point3* values);
    int Insert(ParamID id, int start, int num, const Color* values);
    int Insert(ParamID id, int start, int num, Texmap* const* values);
    int Insert(ParamID id, int start, int num, INode* const* values);
    template <typename T>
    int Append(ParamID id, int num, const T* values) {
        return Insert(id, Count(id), num, values);
    }

    // Aliases: another name for one parameter, or one entry of a table, that scripts and scene
    // files may use. They belong to this block (not to its descriptor) and are not saved.
    struct ParamAlias {
        std::string alias;
        ParamID ID;
        int tabIndex;  // -1: the whole parameter
    };
    void DefineParamAlias(const char* alias, ParamID id, int tabIndex = -1);
    const ParamAlias* FindParamAlias(const char* alias) const;
    int ParamAliasCount() const { return static_cast<int>(aliases_.size()); }
    const ParamAlias* GetParamAlias(int i) const {
        return i >= 0 && i < ParamAliasCount() ? &aliases_[std::size_t(i)] : nullptr;
    }

    // Ends a set whose keys an accessor buffered; nothing is buffered here.
    void CommitSetKeyBuffer(TimeValue) {}

    // Keys of an animated value (none when it is constant).
    int NumKeys(ParamID id, int tabIndex = 0);
    bool IsAnimated(ParamID id, int tabIndex = 0) { return NumKeys(id, tabIndex) > 0; }
    // The intersection of every value's validity at t.
    Interval GetValidity(TimeValue t);

    // The parameter whose change was notified last, and its table index.
    ParamID LastNotifyParamID() const { return lastNotifyID_; }
    ParamID LastNotifyParamID(int& tabIndex) const {
        tabIndex = lastNotifyTab_;
        return lastNotifyID_;
    }

    // The open rollout of map `id`, or null.
    IParamMap2* GetMap(MapID id = 0);
    void SetMap(IParamMap2* map, MapID id = 0);

    // Every parameter back to its default, or only `id`.
    void ResetAll(BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE);
    void Reset(ParamID id, int tabIndex = -1, BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE);

    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(PARAMETER_BLOCK2_CLASS_ID, 0); }
    void GetClassName(MSTR& name) override { name = desc_->int_name; }
    int NumRefs() override { return static_cast<int>(refs_.size()); }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    struct Key {
        TimeValue t;
        double num;
        Point3 p;
    };
    // One stored value: a number, a vector or a text by type, or a reference slot.
    struct Value {
        double num = 0;
        Point3 p;
        std::string text;
        int ref = -1;
        std::vector<Key> keys;  // sorted by time; empty while constant
    };

  private:
    friend class ParamRestore;
    struct Entry {
        const ParamDef* def;
        std::vector<Value> values;
        enum Kind : unsigned char { kOther, kNumber, kVector } kind = kOther;
        bool integral = false;
    };
    // Value `tabIndex` of `id` when it is of this kind and constant (no keys, no controller),
    // as most reads find it, and its entry; else null, and the general path answers.
    const Value* constantValue(ParamID id, int tabIndex, Entry::Kind kind, const Entry*& entry);
    // Puts the entry's values into an open undo hold before its first change there.
    void record(Entry& e);
    // A set value as a line of the macro recorder's script.
    void recordScript(const Entry& e, int tabIndex, TimeValue t);
    Entry* find(ParamID id);
    Value* value(ParamID id, int tabIndex, Entry** entry = nullptr);
    void initValue(const ParamDef& def, Value& v);
    double clamp(const ParamDef& def, double v) const;
    BOOL setNumber(ParamID id, TimeValue t, double v, int tabIndex);
    // The controller that drives a number value, if one does.
    Control* controllerOf(const Value& v) const;
    BOOL setVector(ParamID id, TimeValue t, const Point3& v, int tabIndex);
    BOOL setRef(ParamID id, ReferenceTarget* v, int tabIndex);
    BOOL getNumber(ParamID id, TimeValue t, double& v, Interval& valid, int tabIndex);
    BOOL getVector(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex);
    void changed(ParamID id, int tabIndex);

    ParamBlockDesc2* desc_;
    ReferenceMaker* owner_;
    std::vector<Entry> entries_;
    // Entry position by id for the ids 0..size-1 (-1 where none), so that a read costs no
    // search: displays and renders read table values by the million. Ids past it are searched.
    std::vector<short> entryOfId_;
    std::vector<ReferenceTarget*> refs_;
    // Shows the value of `id` (all when -1) in every open rollout.
    void invalidateMaps(ParamID id = -1, int tabIndex = 0);

    std::vector<std::pair<MapID, IParamMap2*>> maps_;
    ParamID lastNotifyID_ = -1;
    int lastNotifyTab_ = 0;
    Control* settingController_ = nullptr;  // the controller a set goes through, meanwhile
    std::vector<ParamAlias> aliases_;
    // Makes room for `num` default entries before `start`; false when refused.
    bool insertDefaults(ParamID id, int start, int num);
    template <typename T>
    int insertValues(ParamID id, int start, int num, const T* values);
};

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);

// Types whose values are numbers, vectors, texts or references.
bool IsNumberType(ParamType2 type);
bool IsVectorType(ParamType2 type);
bool IsTextType(ParamType2 type);
bool IsRefType(ParamType2 type);
const char* ParamTypeName(ParamType2 type);
