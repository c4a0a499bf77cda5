/*
 * Stores the values of a described set of parameters and serves reads and writes of them at a
 * given time. A numeric or vector value comes from a controller if one is attached, else from the
 * block's own keys, else from a constant; reference parameters hold a slot number into a shared
 * reference array. A typical write looks up the entry, records the old values for undo, stores,
 * then notifies dependents and rollouts and writes a script line. Reads narrow a validity interval
 * passed in by the caller, so one interval can gather the limits of several parameters.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/control.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ioapi.h"
#include "host/iparamb2.h"
#include "host/iparamm2.h"
#include "host/macro_recorder.h"
#include "host/texmap.h"

namespace {

// These types are stored as doubles like other numbers, but clamp rounds them on the way in and
// getNumber rounds them on the way out.
bool isIntegral(ParamType2 type) {
    switch (BaseType(type)) {
        case TYPE_INT:
        case TYPE_BOOL:
        case TYPE_TIMEVALUE:
        case TYPE_RADIOBTN_INDEX:
        case TYPE_INDEX:
            return true;
        default:
            return false;
    }
}

// Converts without ever casting an out-of-range double, which would be undefined. The negated test
// also catches NaN, since a comparison with NaN is false, and sends it to the smallest int.
// In-range values are cut toward zero, so 2.9 gives 2.
int toInt(double v) {
    if (!(v >= std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Narrows `valid` to the span around t over which keyed values read as they do at t.
template <typename Get>
auto interpolate(const std::vector<IParamBlock2::Key>& keys, TimeValue t, Interval& valid,
                 Get get) {
    // The keys must be sorted by time and not empty. Before the first key the value is held, so
    // the result stays good back to the beginning of time; the test at the other end mirrors this.
    // A single key is fully handled by these two tests.
    if (t <= keys.front().t) {
        valid &= Interval(TIME_NegInfinity, keys.front().t);
        return get(keys.front());
    }
    if (t >= keys.back().t) {
        valid &= Interval(keys.back().t, TIME_PosInfinity);
        return get(keys.back());
    }
    // Here t lies strictly between the first and last key, so the search can return neither begin
    // nor end, and next - 1 is a real key.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t,
                         [](TimeValue time, const IParamBlock2::Key& k) { return time < k.t; });
    auto prev = next - 1;
    // Between keys the value may differ at the next tick, so the result is vouched for only at t
    // itself.
    valid &= Interval(t, t);
    // With keys of 10 at time 0 and 20 at time 100, t = 25 gives f = 0.25 and a result of 10 *
    // 0.75 + 20 * 0.25 = 12.5. Setting one key per time keeps the divisor from being zero.
    double f = double(t - prev->t) / double(next->t - prev->t);
    return get(*prev) * (1.0 - f) + get(*next) * f;
}

// Keeps the list sorted with one key per time, which interpolate depends on. The search finds the
// first key not earlier than the new one: an equal time is overwritten, otherwise the new key goes
// in just before it.
void setKey(std::vector<IParamBlock2::Key>& keys, const IParamBlock2::Key& key) {
    auto it =
        std::lower_bound(keys.begin(), keys.end(), key.t,
                         [](const IParamBlock2::Key& k, TimeValue time) { return k.t < time; });
    if (it != keys.end() && it->t == key.t)
        *it = key;
    else
        keys.insert(it, key);
}

// Lets interpolate weigh points with the same expression it uses for numbers. Both operators
// return PointMix because the returns of interpolate must all deduce to one type.
struct PointMix {
    Point3 p;
    PointMix operator*(double s) const { return {p * static_cast<float>(s)}; }
    PointMix operator+(const PointMix& b) const { return {p + b.p}; }
};

int animateSuspended = 0;  // the host's main thread alone sets values

// A nesting count rather than a flag: with two suspensions open, one resume still leaves keying
// off, whatever the animate button says.
bool animating() {
    return animateSuspended == 0 && GetCOREInterface()->GetAnimateButtonState() != FALSE;
}

}  // namespace

void SuspendAnimate() {
    ++animateSuspended;
}

// A resume without a matching suspend is ignored, so the count can't go negative and leave
// animating() false for good.
void ResumeAnimate() {
    if (animateSuspended > 0)
        --animateSuspended;
}

// The constructor reads the description at once, so a null one has to be turned away here.
IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) {
    return desc ? new IParamBlock2(desc, owner) : nullptr;
}

// A parameter's values as they stood before the first change of a hold. References are not
// recorded: an undone reference change would need the host to keep the old target alive.
class ParamRestore : public RestoreObj {
  public:
    ParamRestore(IParamBlock2* block, ParamID id, std::vector<IParamBlock2::Value> values)
        : RestoreObj(block, id), block_(block), id_(id), values_(std::move(values)) {}
    // Puts back the whole value list, so table length and keys return along with the constants.
    // The entry is looked up by id again, and -1 tells listeners that the whole parameter may have
    // changed, not one table entry.
    void Restore(int) override {
        if (IParamBlock2::Entry* e = block_->find(id_)) {
            e->values = values_;
            block_->changed(id_, -1);
        }
    }

  private:
    IParamBlock2* block_;
    ParamID id_;
    std::vector<IParamBlock2::Value> values_;
};

namespace {

// A parameter's value as the recorder writes it.
std::string scriptValue(ParamType2 type, const IParamBlock2::Value& v) {
    char text[96];
    switch (BaseType(type)) {
        case TYPE_BOOL:
            return v.num != 0 ? "on" : "off";
        case TYPE_RGBA:
            std::snprintf(text, sizeof text, "(color %g %g %g)", v.p.x * 255, v.p.y * 255,
                          v.p.z * 255);
            return text;
        case TYPE_POINT3:
            std::snprintf(text, sizeof text, "[%g,%g,%g]", v.p.x, v.p.y, v.p.z);
            return text;
        default:
            if (IsTextType(type))
                return "\"" + v.text + "\"";
            std::snprintf(text, sizeof text, "%.9g", v.num);
            return text;
    }
}

}  // namespace

void IParamBlock2::recordScript(const Entry& e, int tabIndex, TimeValue t) {
    if (!macroRecorder->Enabled())
        return;
    // Starts from the stored value, which is enough for text, then replaces the number or vector
    // with what reads back at t. A keyed or controlled parameter would otherwise be written with
    // its unused constant. Callers have already checked tabIndex.
    Value v = e.values[std::size_t(tabIndex)];
    Interval valid = FOREVER;
    if (IsNumberType(e.def->type))
        getNumber(e.def->ID, t, v.num, valid, tabIndex);
    else if (IsVectorType(e.def->type))
        getVector(e.def->ID, t, v.p, valid, tabIndex);
    macroRecorder->ParamSet(e.def->int_name, scriptValue(e.def->type, v));
}

// Has to run before the values are touched, because it copies them as they stand. Only the first
// call for a parameter within a hold stores a copy, so undo goes back to the state before the hold
// and not to some step within it.
void IParamBlock2::record(Entry& e) {
    if (!theHold.Holding() || IsRefType(e.def->type) || theHold.HasRecord(this, e.def->ID))
        return;
    theHold.Put(new ParamRestore(this, e.def->ID, e.values));
}

// Builds one entry per definition, in the description's order. Entries keep pointers into
// desc->paramdefs, so the description must outlive the block and its definition list must not be
// reallocated meanwhile.
IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner)
    : desc_(desc), owner_(owner) {
    entries_.reserve(desc_->paramdefs.size());
    for (const ParamDef& def : desc_->paramdefs) {
        // A table starts at its declared size, with a negative size taken as empty; a plain
        // parameter is stored as a list of one, so both are handled by the same indexing code.
        Entry e{&def, std::vector<Value>(IsTab(def.type) ? std::max(0, def.tab_size) : 1)};
        // The kind and the integral flag are worked out once here so that constantValue and
        // GetFloat can test a stored field instead of classifying the type at every read.
        e.kind = IsNumberType(def.type)   ? Entry::kNumber
                 : IsVectorType(def.type) ? Entry::kVector
                                          : Entry::kOther;
        e.integral = isIntegral(def.type);
        for (Value& v : e.values)
            initValue(def, v);
        entries_.push_back(std::move(e));
    }
    // Ids are small and mostly dense; a sparse block keeps a short table and searches the rest.
    constexpr int kMaxIndexedId = 1023;
    // Positions are stored as short, hence the upper bound on i. Gaps between ids are filled with
    // -1, which find takes to mean that no such parameter exists.
    for (std::size_t i = 0; i < entries_.size() && i <= std::size_t(SHRT_MAX); ++i) {
        const ParamID id = entries_[i].def->ID;
        if (id < 0 || id > kMaxIndexedId)
            continue;
        if (std::size_t(id) >= entryOfId_.size())
            entryOfId_.resize(std::size_t(id) + 1, -1);
        if (entryOfId_[std::size_t(id)] < 0)  // the first of a repeated id answers, as before
            entryOfId_[std::size_t(id)] = short(i);
    }
}

IParamBlock2::~IParamBlock2() {
    // Undo records keep a plain pointer to the block, so the hold must be told before the block
    // goes away.
    theHold.Forget(this);
    // Each map lets go of the block, which takes it out of maps_.
    while (!maps_.empty())
        maps_.back().second->SetParamBlock(nullptr);
}

IParamMap2* IParamBlock2::GetMap(MapID id) {
    for (const auto& [mapId, map] : maps_)
        if (mapId == id)
            return map;
    return nullptr;
}

// Keeps at most one map per id: an earlier one is removed first, and a null map means removal
// alone.
void IParamBlock2::SetMap(IParamMap2* map, MapID id) {
    std::erase_if(maps_, [&](const auto& e) { return e.first == id; });
    if (map)
        maps_.emplace_back(id, map);
}

void IParamBlock2::invalidateMaps(ParamID id, int tabIndex) {
    // A rollout's refresh can run user code that opens or closes rollouts: walk a copy.
    auto maps = maps_;
    // A map closed by an earlier refresh is still in the copy, so it is called only if the live
    // list still has the same pointer under that id.
    for (const auto& [mapId, map] : maps)
        if (GetMap(mapId) == map)
            map->Invalidate(id, tabIndex);
}

// Wipes keys and the reference slot number too, so a caller that still needs the slot must save
// it, as Reset does. The default goes through clamp and so obeys the parameter's own range.
void IParamBlock2::initValue(const ParamDef& def, Value& v) {
    v = Value();
    v.num = clamp(def, def.default_value);
    v.p = def.default_point;
    v.text = def.default_text;
}

// The bounds are ordered first because std::clamp needs low <= high; a range declared as 10 to 0
// works as 0 to 10. Integral types are then rounded, halves away from zero: 2.5 is stored as 3.
double IParamBlock2::clamp(const ParamDef& def, double v) const {
    if (def.has_range)
        v = std::clamp(v, std::min(def.range_low, def.range_high),
                       std::max(def.range_low, def.range_high));
    return isIntegral(def.type) ? static_cast<double>(toInt(std::round(v))) : v;
}

// With ids 0, 2 and 5000 the table is {0, -1, 1}: id 2 is answered directly, id 1 meets -1 and
// gives null, and id 5000 lies past the table and is found by the scan.
IParamBlock2::Entry* IParamBlock2::find(ParamID id) {
    if (id >= 0 && std::size_t(id) < entryOfId_.size()) {
        const short i = entryOfId_[std::size_t(id)];
        return i < 0 ? nullptr : &entries_[std::size_t(i)];
    }
    for (Entry& e : entries_)
        if (e.def->ID == id)
            return &e;
    return nullptr;
}

// Hands back the entry even when tabIndex is out of range; the value pointer alone tells whether
// the lookup succeeded. That pointer dies when the value list is resized or reassigned.
IParamBlock2::Value* IParamBlock2::value(ParamID id, int tabIndex, Entry** entry) {
    Entry* e = find(id);
    if (entry)
        *entry = e;
    if (!e || tabIndex < 0 || tabIndex >= static_cast<int>(e->values.size()))
        return nullptr;
    return &e->values[tabIndex];
}

ParamType2 IParamBlock2::GetParameterType(ParamID id) {
    Entry* e = find(id);
    return e ? e->def->type : TYPE_INT;
}

// The id and table index are stored before anyone is notified, so a dependent that asks during the
// notification learns which parameter moved. An index of -1 stands for the parameter as a whole.
void IParamBlock2::changed(ParamID id, int tabIndex) {
    lastNotifyID_ = id;
    lastNotifyTab_ = tabIndex;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    invalidateMaps(id, tabIndex);
}

// Shared path of the float and int setters. An unknown id, a bad index, a non-numeric type or a
// non-finite number is turned down before anything is recorded or announced.
BOOL IParamBlock2::setNumber(ParamID id, TimeValue t, double v, int tabIndex) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    if (!val || !IsNumberType(e->def->type) || !std::isfinite(v))
        return FALSE;
    v = clamp(*e->def, v);
    if (PBAccessor* accessor = e->def->accessor) {
        // The accessor sees the clamped value in both members and may change it. What it leaves is
        // what gets stored, read from pv.i for integral types and from pv.f for the others.
        PB2Value pv;
        pv.f = static_cast<float>(v);
        pv.i = static_cast<int>(v);
        accessor->Set(pv, owner_, id, tabIndex, t);
        v = isIntegral(e->def->type) ? double(pv.i) : double(pv.f);
        // The accessor may have set other values of the block meanwhile.
        val = value(id, tabIndex, &e);
    }
    // Must come before any of the three stores below, or undo would return the new value.
    record(*e);
    if (Control* c = controllerOf(*val)) {
        float f = static_cast<float>(v);
        // The block tells its dependents below, once; not again as the controller's dependent.
        settingController_ = c;
        c->SetValue(t, &f);
        settingController_ = nullptr;
    } else if (e->def->IsAnimatable() && (!val->keys.empty() || (animating() && t != 0))) {
        // A parameter that has keys gets a key at t even when animation is off. The first key is
        // joined by one at time 0 holding the old constant: value 5, set to 9 at time 100, yields
        // keys 5 and 9 and reads 7 at time 50. At time 0 without keys the constant itself changes.
        if (val->keys.empty())
            val->keys.push_back({0, val->num, val->p});
        setKey(val->keys, {t, v, {}});
    } else {
        val->num = v;
    }
    changed(id, tabIndex);
    // Runs after the store because it reads the value back, so the script shows the clamped and
    // rounded result.
    recordScript(*e, tabIndex, t);
    return TRUE;
}

// Chooses between controller, keys and constant as setNumber does, but without a range or accessor
// step.
BOOL IParamBlock2::setVector(ParamID id, TimeValue t, const Point3& v, int tabIndex) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    if (!val || !IsVectorType(e->def->type))
        return FALSE;
    record(*e);
    if (Control* c = controllerOf(*val)) {
        // The controller takes a non-const pointer, so it is given a local copy and not the
        // caller's point.
        Point3 p = v;
        settingController_ = c;
        c->SetValue(t, &p);
        settingController_ = nullptr;
    } else if (e->def->IsAnimatable() && (!val->keys.empty() || (animating() && t != 0))) {
        if (val->keys.empty())
            val->keys.push_back({0, val->num, val->p});
        setKey(val->keys, {t, 0, v});
    } else {
        val->p = v;
    }
    changed(id, tabIndex);
    recordScript(*e, tabIndex, t);
    return TRUE;
}

// A null target clears the parameter and skips the type and validator checks. For nodes, maps and
// materials the target's real class must match the declared type; a plain reference parameter
// takes any target.
BOOL IParamBlock2::setRef(ParamID id, ReferenceTarget* target, int tabIndex) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    if (!val || !IsRefType(e->def->type))
        return FALSE;
    ParamType2 type = BaseType(e->def->type);
    if (target && ((type == TYPE_INODE && !dynamic_cast<INode*>(target)) ||
                   (type == TYPE_TEXMAP && !dynamic_cast<Texmap*>(target)) ||
                   (type == TYPE_MTL && !dynamic_cast<Mtl*>(target))))
        return FALSE;
    if (target && e->def->validator) {
        PB2Value pv;
        pv.r = target;
        if (!e->def->validator->Validate(pv, owner_, id, tabIndex))
            return FALSE;
    }
    // The slot must exist before the reference is made, because SetReference ignores an index
    // outside refs_. Once given, a slot stays with the value, so clearing and setting again reuse
    // the same number.
    if (val->ref < 0) {
        val->ref = static_cast<int>(refs_.size());
        refs_.push_back(nullptr);
    }
    if (ReplaceReference(val->ref, target) != REF_SUCCEED)
        return FALSE;
    changed(id, tabIndex);
    return TRUE;
}

// Null for a value without a slot, for an emptied slot and for a slot holding something other than
// a controller. Callers take null to mean that keys or the constant apply.
Control* IParamBlock2::controllerOf(const Value& v) const {
    return v.ref >= 0 && v.ref < static_cast<int>(refs_.size())
               ? dynamic_cast<Control*>(refs_[std::size_t(v.ref)])
               : nullptr;
}

BOOL IParamBlock2::SetControllerByID(ParamID id, int tabIndex, Control* control) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    if (!val || !e->def->IsAnimatable())
        return FALSE;
    const bool number = IsNumberType(e->def->type);
    // The controller reads and writes the value through a pointer to the parameter's own
    // kind, so a controller of another kind would overrun it.
    if (!number && !IsVectorType(e->def->type))
        return FALSE;
    if (control && control->SuperClassID() != (number ? CTRL_FLOAT_CLASS_ID : CTRL_POINT3_CLASS_ID))
        return FALSE;
    // A new controller is first given the value the parameter has at time 0, so attaching it
    // doesn't make the parameter jump there. This has to happen before the reference is replaced,
    // while the old source still answers.
    Interval valid = FOREVER;
    if (control && number) {
        double now = 0;
        getNumber(id, 0, now, valid, tabIndex);
        float f = static_cast<float>(now);
        control->SetValue(0, &f);
    } else if (control) {
        Point3 now;
        getVector(id, 0, now, valid, tabIndex);
        control->SetValue(0, &now);
    } else if (Control* old = controllerOf(*val)) {
        // The parameter keeps the value it showed.
        if (number) {
            float f = 0;
            old->GetValue(0, &f, valid);
            val->num = f;
        } else {
            old->GetValue(0, &val->p, valid);
        }
        // Keys take precedence over the constant when reading, so leftover ones would hide the
        // value just saved.
        val->keys.clear();
    }
    if (val->ref < 0) {
        val->ref = static_cast<int>(refs_.size());
        refs_.push_back(nullptr);
    }
    if (ReplaceReference(val->ref, control) != REF_SUCCEED)
        return FALSE;
    changed(id, tabIndex);
    return TRUE;
}

// The type test keeps a controller that is merely the target of a reference parameter from being
// reported as the one driving it.
Control* IParamBlock2::GetControllerByID(ParamID id, int tabIndex) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    return val && (IsNumberType(e->def->type) || IsVectorType(e->def->type)) ? controllerOf(*val)
                                                                             : nullptr;
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, float v, int tab) {
    return setNumber(id, t, v, tab);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, int v, int tab) {
    return setNumber(id, t, v, tab);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Point3& v, int tab) {
    return setVector(id, t, v, tab);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& v, int tab) {
    return setVector(id, t, Point3(v.r, v.g, v.b), tab);
}
// Text has no keys, so the time is ignored. A null pointer is stored as an empty string.
BOOL IParamBlock2::SetValue(ParamID id, TimeValue, const char* v, int tab) {
    Entry* e = nullptr;
    Value* val = value(id, tab, &e);
    if (!val || !IsTextType(e->def->type))
        return FALSE;
    record(*e);
    val->text = v ? v : "";
    changed(id, tab);
    recordScript(*e, tab, 0);
    return TRUE;
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue, ReferenceTarget* v, int tab) {
    return setRef(id, v, tab);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue, INode* v, int tab) {
    return setRef(id, v, tab);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue, Texmap* v, int tab) {
    return setRef(id, v, tab);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue, Mtl* v, int tab) {
    return setRef(id, v, tab);
}

// On failure neither v nor valid is touched. A constant leaves valid as it came, since it holds at
// all times, while keys can only narrow it; callers therefore start from FOREVER.
BOOL IParamBlock2::getNumber(ParamID id, TimeValue t, double& v, Interval& valid, int tabIndex) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    if (!val || !IsNumberType(e->def->type))
        return FALSE;
    if (Control* c = controllerOf(*val)) {
        float f = 0;
        c->GetValue(t, &f, valid);
        v = f;
    } else {
        v = val->keys.empty()
                ? val->num
                : interpolate(val->keys, t, valid, [](const Key& k) { return k.num; });
    }
    // Interpolation can land between whole numbers: keys of 1 at time 0 and 2 at time 100 give 1.5
    // at time 50, which reads as 2.
    if (isIntegral(e->def->type))
        v = std::round(v);
    return TRUE;
}

BOOL IParamBlock2::getVector(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex) {
    Entry* e = nullptr;
    Value* val = value(id, tabIndex, &e);
    if (!val || !IsVectorType(e->def->type))
        return FALSE;
    if (Control* c = controllerOf(*val))
        c->GetValue(t, &v, valid);
    else
        v = val->keys.empty()
                ? val->p
                : interpolate(val->keys, t, valid, [](const Key& k) { return PointMix{k.p}; }).p;
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tab) {
    double d = 0;
    BOOL ok = getNumber(id, t, d, valid, tab);
    if (ok)
        v = static_cast<float>(d);
    return ok;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tab) {
    double d = 0;
    BOOL ok = getNumber(id, t, d, valid, tab);
    if (ok)
        v = toInt(d);
    return ok;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tab) {
    return getVector(id, t, v, valid, tab);
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Color& v, Interval& valid, int tab) {
    Point3 p;
    BOOL ok = getVector(id, t, p, valid, tab);
    if (ok)
        v = Color(p);
    return ok;
}
// The pointer refers to the stored string itself, so it is good only until that value is next
// changed or removed.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue, const char*& v, Interval&, int tab) {
    Entry* e = nullptr;
    Value* val = value(id, tab, &e);
    if (!val || !IsTextType(e->def->type))
        return FALSE;
    v = val->text.c_str();
    return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue, ReferenceTarget*& v, Interval&, int tab) {
    Entry* e = nullptr;
    Value* val = value(id, tab, &e);
    if (!val || !IsRefType(e->def->type))
        return FALSE;
    v = val->ref >= 0 ? refs_[val->ref] : nullptr;
    return TRUE;
}
// Unlike the numeric overloads this one writes v even on failure: r stays null then, and so does
// v. A target of another class also yields null, though the call itself succeeds.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tab) {
    ReferenceTarget* r = nullptr;
    BOOL ok = GetValue(id, t, r, valid, tab);
    v = dynamic_cast<INode*>(r);
    return ok;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tab) {
    ReferenceTarget* r = nullptr;
    BOOL ok = GetValue(id, t, r, valid, tab);
    v = dynamic_cast<Texmap*>(r);
    return ok;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Mtl*& v, Interval& valid, int tab) {
    ReferenceTarget* r = nullptr;
    BOOL ok = GetValue(id, t, r, valid, tab);
    v = dynamic_cast<Mtl*>(r);
    return ok;
}

namespace {
// Ignores the result of GetValue, so a failed read returns the value-initialised T: zero for
// numbers, null for pointers.
template <typename T>
T read(IParamBlock2* pb, ParamID id, TimeValue t, int tab) {
    T v{};
    Interval valid = FOREVER;
    pb->GetValue(id, t, v, valid, tab);
    return v;
}
}  // namespace

// Shortcut for values that need no time: it answers only when there are no keys and no slot. A
// value whose controller was removed still owns its slot, so it takes the long way and gets the
// same constant.
const IParamBlock2::Value* IParamBlock2::constantValue(ParamID id, int tab, Entry::Kind kind,
                                                       const Entry*& e) {
    e = find(id);
    if (!e || e->kind != kind || tab < 0 || std::size_t(tab) >= e->values.size())
        return nullptr;
    const Value& v = e->values[std::size_t(tab)];
    return v.keys.empty() && v.ref < 0 ? &v : nullptr;
}

float IParamBlock2::GetFloat(ParamID id, TimeValue t, int tab) {
    const Entry* e = nullptr;
    if (const Value* v = constantValue(id, tab, Entry::kNumber, e))
        return static_cast<float>(e->integral ? std::round(v->num) : v->num);
    return read<float>(this, id, t, tab);
}
int IParamBlock2::GetInt(ParamID id, TimeValue t, int tab) {
    return read<int>(this, id, t, tab);
}
Point3 IParamBlock2::GetPoint3(ParamID id, TimeValue t, int tab) {
    const Entry* e = nullptr;
    if (const Value* v = constantValue(id, tab, Entry::kVector, e))
        return v->p;
    return read<Point3>(this, id, t, tab);
}
Color IParamBlock2::GetColor(ParamID id, TimeValue t, int tab) {
    return read<Color>(this, id, t, tab);
}
const char* IParamBlock2::GetStr(ParamID id, TimeValue t, int tab) {
    const char* s = nullptr;
    Interval valid = FOREVER;
    return GetValue(id, t, s, valid, tab) ? s : nullptr;
}
ReferenceTarget* IParamBlock2::GetReferenceTarget(ParamID id, TimeValue t, int tab) {
    return read<ReferenceTarget*>(this, id, t, tab);
}
INode* IParamBlock2::GetINode(ParamID id, TimeValue t, int tab) {
    return read<INode*>(this, id, t, tab);
}
Texmap* IParamBlock2::GetTexmap(ParamID id, TimeValue t, int tab) {
    return read<Texmap*>(this, id, t, tab);
}
Mtl* IParamBlock2::GetMtl(ParamID id, TimeValue t, int tab) {
    return read<Mtl*>(this, id, t, tab);
}

int IParamBlock2::Count(ParamID id) {
    Entry* e = find(id);
    return e ? static_cast<int>(e->values.size()) : 0;
}

// Returns 0 for a refused request, which looks the same as a successful count of 0. Shrinking goes
// through Delete so that references are released: from 3 entries to 1 becomes Delete(id, 1, 2).
int IParamBlock2::SetCount(ParamID id, int n) {
    constexpr int kMaxTable = 1 << 20;
    Entry* e = find(id);
    if (!e || !IsTab(e->def->type) || n < 0 || n > kMaxTable)
        return 0;
    int old = static_cast<int>(e->values.size());
    if (n < old)
        return Delete(id, n, old - n), n;
    record(*e);
    e->values.resize(n);
    for (int i = old; i < n; ++i)
        initValue(*e->def, e->values[i]);
    changed(id, -1);
    return n;
}

int IParamBlock2::Delete(ParamID id, int start, int num) {
    Entry* e = find(id);
    if (!e || !IsTab(e->def->type) || start < 0 || num <= 0 ||
        start >= static_cast<int>(e->values.size()))
        return 0;
    // With 5 entries, start 3 and num 10, this leaves 2. Subtracting from the size avoids adding
    // start and num, which could overflow.
    num = std::min(num, static_cast<int>(e->values.size()) - start);
    record(*e);
    // References are let go while the values still know their slots. The slots stay in refs_ as
    // empty places, because removing them would shift the numbers held by other values.
    for (int i = start; i < start + num; ++i)
        if (e->values[i].ref >= 0)
            ReplaceReference(e->values[i].ref, nullptr);
    e->values.erase(e->values.begin() + start, e->values.begin() + start + num);
    changed(id, -1);
    return num;
}

// Allows start equal to the size, which appends. The room left is computed by subtraction, so a
// huge num can't overflow the check. It sends no notification; insertValues does that once the
// values are in.
bool IParamBlock2::insertDefaults(ParamID id, int start, int num) {
    constexpr int kMaxTable = 1 << 20;
    Entry* e = find(id);
    if (!e || !IsTab(e->def->type) || num <= 0 || start < 0 ||
        start > static_cast<int>(e->values.size()) ||
        num > kMaxTable - static_cast<int>(e->values.size()))
        return false;
    record(*e);
    // References of the entries that move keep their slots: only the values shift.
    std::vector<Value> added(static_cast<std::size_t>(num));
    for (Value& v : added)
        initValue(*e->def, v);
    e->values.insert(e->values.begin() + start, added.begin(), added.end());
    return true;
}

template <typename T>
int IParamBlock2::insertValues(ParamID id, int start, int num, const T* values) {
    if (!insertDefaults(id, start, num))
        return 0;
    // A null array leaves the new entries at their defaults. Setting at time 0 keeps them
    // constant, since a value without keys gets none at that time even while animating.
    if (values)
        for (int i = 0; i < num; ++i)
            SetValue(id, 0, values[i], start + i);
    changed(id, -1);
    return num;
}

int IParamBlock2::Insert(ParamID id, int start, int num, const int* values) {
    return insertValues(id, start, num, values);
}
int IParamBlock2::Insert(ParamID id, int start, int num, const float* values) {
    return insertValues(id, start, num, values);
}
int IParamBlock2::Insert(ParamID id, int start, int num, const Point3* values) {
    return insertValues(id, start, num, values);
}
int IParamBlock2::Insert(ParamID id, int start, int num, const Color* values) {
    return insertValues(id, start, num, values);
}
int IParamBlock2::Insert(ParamID id, int start, int num, Texmap* const* values) {
    return insertValues(id, start, num, values);
}
int IParamBlock2::Insert(ParamID id, int start, int num, INode* const* values) {
    return insertValues(id, start, num, values);
}

void IParamBlock2::DefineParamAlias(const char* alias, ParamID id, int tabIndex) {
    if (!alias || !*alias || !desc_->FindParamDef(id))
        return;
    // A name stands for one target: defining it again redirects the existing alias instead of
    // adding a second one.
    for (ParamAlias& a : aliases_)
        if (a.alias == alias) {
            a.ID = id;
            a.tabIndex = tabIndex;
            return;
        }
    aliases_.push_back({alias, id, tabIndex});
}

const IParamBlock2::ParamAlias* IParamBlock2::FindParamAlias(const char* alias) const {
    for (const ParamAlias& a : aliases_)
        if (alias && a.alias == alias)
            return &a;
    return nullptr;
}

// Counts the block's own keys; those inside an attached controller are not included.
int IParamBlock2::NumKeys(ParamID id, int tab) {
    Value* v = value(id, tab);
    return v ? static_cast<int>(v->keys.size()) : 0;
}

// The values read are thrown away; the calls matter for how they narrow the shared interval. One
// parameter caught between two of its keys shrinks the result to the single time t.
Interval IParamBlock2::GetValidity(TimeValue t) {
    Interval valid = FOREVER;
    for (Entry& e : entries_)
        for (int i = 0; i < static_cast<int>(e.values.size()); ++i) {
            double d;
            Point3 p;
            if (IsNumberType(e.def->type))
                getNumber(e.def->ID, t, d, valid, i);
            else if (IsVectorType(e.def->type))
                getVector(e.def->ID, t, p, valid, i);
        }
    return valid;
}

// Targets are released before the lists are rebuilt, because the new values no longer know the
// slots. Tables go back to their declared size, and -1 marks that no single parameter is to blame.
void IParamBlock2::ResetAll(BOOL updateUI, BOOL) {
    for (Entry& e : entries_) {
        for (Value& v : e.values)
            if (v.ref >= 0)
                ReplaceReference(v.ref, nullptr);
        e.values.assign(IsTab(e.def->type) ? std::max(0, e.def->tab_size) : 1, Value());
        for (Value& v : e.values)
            initValue(*e.def, v);
    }
    lastNotifyID_ = -1;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    if (updateUI)
        invalidateMaps();
}

// A negative tabIndex resets the whole parameter; the length of a table is left alone.
void IParamBlock2::Reset(ParamID id, int tabIndex, BOOL updateUI, BOOL) {
    Entry* e = find(id);
    if (!e)
        return;
    for (int i = 0; i < static_cast<int>(e->values.size()); ++i) {
        if (tabIndex >= 0 && i != tabIndex)
            continue;
        Value& v = e->values[i];
        // initValue wipes the slot number, so it is saved and put back, letting a later reference
        // reuse the emptied slot.
        int ref = v.ref;
        if (ref >= 0)
            ReplaceReference(ref, nullptr);
        initValue(*e->def, v);
        v.ref = ref;
    }
    lastNotifyID_ = id;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    if (updateUI)
        invalidateMaps(id);
}

ReferenceTarget* IParamBlock2::GetReference(int i) {
    return i >= 0 && i < static_cast<int>(refs_.size()) ? refs_[i] : nullptr;
}

void IParamBlock2::SetReference(int i, ReferenceTarget* target) {
    if (i >= 0 && i < static_cast<int>(refs_.size()))
        refs_[i] = target;
}

RefResult IParamBlock2::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                         RefMessage message) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // True while setNumber or setVector is writing to this controller. The message is stopped here
    // because the setter calls changed() itself right afterwards.
    if (target && target == settingController_)
        return REF_STOP;
    // A change of a referenced map, node or controller is a change of the parameter that
    // holds it; a controller set on its own shows its new value as a set through the block.
    for (Entry& e : entries_)
        for (int i = 0; i < static_cast<int>(e.values.size()); ++i)
            if (e.values[i].ref >= 0 && refs_[e.values[i].ref] == target) {
                // Several parameters may hold the same target; the search goes on after a match,
                // so each controlled one gets its rollout refreshed and the last match is the one
                // remembered.
                lastNotifyID_ = e.def->ID;
                lastNotifyTab_ = i;
                if (dynamic_cast<Control*>(target))
                    invalidateMaps(e.def->ID, i);
            }
    return REF_SUCCEED;
}

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap) {
    auto* copy = new IParamBlock2(desc_, nullptr);
    // Values are copied with their slot numbers, so the copy's refs_ must have the same length
    // before references are made; slot 3 then means the same parameter in both blocks.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        copy->entries_[i].values = entries_[i].values;
    copy->refs_.assign(refs_.size(), nullptr);
    for (std::size_t i = 0; i < refs_.size(); ++i) {
        ReferenceTarget* r = refs_[i];
        // Nodes are shared by the copy; maps and other targets are cloned with it.
        copy->ReplaceReference(static_cast<int>(i),
                               dynamic_cast<INode*>(r) ? r : remap.CloneRef(r));
    }
    copy->aliases_ = aliases_;
    BaseClone(this, copy, remap);
    return copy;
}
