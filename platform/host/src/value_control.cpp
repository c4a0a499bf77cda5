// Value controllers: a float, position, rotation or scale. Setting one tells its dependents.
// Set outside animate mode a value holds for all time; set in animate mode, or once keyed, it is
// keyed at the time it is set, interpolated between keys (rotations by slerp) and held before the
// first and after the last. A copy or a clone keeps the keys, and so does a saved scene.
#include <algorithm>
#include <cmath>
#include <vector>

#include "control_copy.h"
#include "host/builtin_classes.h"
#include "host/control.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ioapi.h"

namespace {

// Far more keys than any scene sets; a count beyond it is a damaged file.
constexpr std::int32_t kMaxKeys = 1 << 20;

float mix(float a, float b, float f) {
    return a + (b - a) * f;
}
Point3 mix(const Point3& a, const Point3& b, float f) {
    return a + (b - a) * f;
}
// The mix overloads let at() be written once for every value type. Mixing quaternions component by
// component would lose their unit length.
host::Quat mix(const host::Quat& a, const host::Quat& b, float f) {
    return host::Slerp(a, b, f);
}

// A value that is not finite is damage: the node it places would be lost to NaN.
bool finite(float v) {
    return std::isfinite(v);
}
bool finite(const Point3& p) {
    return finite(p.x) && finite(p.y) && finite(p.z);
}
bool finite(const host::Quat& q) {
    return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}

// One list of timed values serves both states: a held value is a single entry whose time does not
// matter, and an animated one is a sorted list of keys. SetValue moves between them, and at()
// evaluates either. A further value type needs its own mix and finite overloads and its own apply
// and incoming.
template <class T>
class ValueControl : public Control {
  public:
    ValueControl(SClass_ID superClass, Class_ID id, T value)
        : superClass_(superClass), id_(id), keys_{{0, value}} {}
    SClass_ID SuperClassID() override { return superClass_; }
    Class_ID ClassID() override { return id_; }
    void GetClassName(MSTR& name) override { name = "Value"; }

    // The type behind val depends on the method: absolute writes a plain value, while relative on
    // a position, rotation or scale expects a Matrix3 and multiplies into it.
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) override {
        apply(at(t, valid), val, method);
    }
    void SetValue(TimeValue t, void* val, int, GetSetMethod method) override {
        Interval ignored = FOREVER;
        // The current value is read before the keys change, because a relative set adds to it: 5
        // set relative to 2 stores 7.
        const T v = incoming(val, method, at(t, ignored));
        Interface* ip = GetCOREInterface();
        if (animated_ || (ip && ip->GetAnimateButtonState())) {
            // The value held so far stays as the key at time 0. A new float controller set to 5 at
            // time 100 has keys 0 and 5 at times 0 and 100, and gives 2.5 at time 50.
            setKey(t, v);
            animated_ = true;
        } else {
            keys_.assign(1, {0, v});
        }
        // Whoever the value drives (a block's parameter, a node's transform) hears of it,
        // whether it was set through them or on the controller itself.
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }
    // A held value occupies one entry but is not a key, so it counts as none; KeyTimes then finds
    // no times for it.
    int NumKeys() override { return animated_ ? int(keys_.size()) : 0; }
    TimeValue GetKeyTime(int i) override {
        return i >= 0 && i < NumKeys() ? keys_[std::size_t(i)].first : 0;
    }
    void Copy(Control* from) override {
        // The cast tests the value type only. A controller of another type leaves this one
        // unchanged, and the class ids are not copied.
        if (auto* same = dynamic_cast<ValueControl*>(from); same && same != this) {
            keys_ = same->keys_;
            animated_ = same->animated_;
        }
    }
    ReferenceTarget* Clone(RemapDir& remap) override {
        // The T{} is a placeholder that Copy overwrites at once with the real keys.
        auto* copy = new ValueControl(superClass_, id_, T{});
        copy->Copy(this);
        BaseClone(this, copy, remap);
        return copy;
    }
    IOResult Save(ISave* isave) override {
        // Load reads in this same order: the flag, the count, then a time and a value for each
        // key.
        WriteValue(isave, static_cast<std::uint8_t>(animated_ ? 1 : 0));
        WriteValue(isave, static_cast<std::int32_t>(keys_.size()));
        for (const auto& [t, v] : keys_) {
            WriteValue(isave, static_cast<std::int32_t>(t));
            if (WriteValue(isave, v) != IO_OK)
                return IO_ERROR;
        }
        return IO_OK;
    }
    // Keys in time order, finite, at least one: anything else is damage.
    IOResult Load(ILoad* iload) override {
        std::uint8_t animated = 0;
        std::int32_t n = 0;
        if (ReadValue(iload, animated) != IO_OK || ReadValue(iload, n) != IO_OK || n < 1 ||
            n > kMaxKeys)
            return IO_ERROR;
        std::vector<std::pair<TimeValue, T>> keys;
        for (std::int32_t k = 0; k < n; ++k) {
            std::int32_t t = 0;
            T v{};
            // Times must strictly increase. The searches in at() and setKey need the order, and
            // two equal times would make at() divide by zero.
            if (ReadValue(iload, t) != IO_OK || ReadValue(iload, v) != IO_OK || !finite(v) ||
                (!keys.empty() && t <= keys.back().first))
                return IO_ERROR;
            keys.push_back({t, v});
        }
        // Replaced only once every key has been read, so a damaged file leaves the old value in
        // place.
        keys_ = std::move(keys);
        animated_ = animated != 0;
        return IO_OK;
    }

  private:
    T at(TimeValue t, Interval& valid) const {
        // A single entry applies at all times, so the validity interval is not narrowed.
        if (keys_.size() == 1)
            return keys_.front().second;
        if (t <= keys_.front().first) {
            // The first value is held up to and including the first key, so a caller may reuse it
            // over that whole range.
            valid &= Interval(TIME_NegInfinity, keys_.front().first);
            return keys_.front().second;
        }
        if (t >= keys_.back().first) {
            valid &= Interval(keys_.back().first, TIME_PosInfinity);
            return keys_.back().second;
        }
        // Here t lies strictly between the first and last keys, so next is neither begin nor end
        // and prev exists. With keys at 0 and 100, time 25 gives f = 0.25; a time exactly on a key
        // gives f = 0, that key's value.
        auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](TimeValue time, const auto& k) { return time < k.first; });
        auto prev = next - 1;
        valid.SetInstant(t);
        const float f = float(double(t - prev->first) / double(next->first - prev->first));
        return mix(prev->second, next->second, f);
    }
    void setKey(TimeValue t, const T& v) {
        // Finds the first key not earlier than t. An equal time is overwritten, and otherwise the
        // new key goes in front of it, which keeps the times sorted and unique.
        auto it = std::lower_bound(keys_.begin(), keys_.end(), t,
                                   [](const auto& k, TimeValue time) { return k.first < time; });
        if (it != keys_.end() && it->first == t)
            it->second = v;
        else
            keys_.insert(it, {t, v});
    }
    void apply(const T& v, void* val, GetSetMethod method) const;
    T incoming(void* val, GetSetMethod method, const T& now) const;

    // Also tells apply which of the Point3 kinds this is: a plain point, a position or a scale.
    SClass_ID superClass_;
    Class_ID id_;
    std::vector<std::pair<TimeValue, T>> keys_;  // sorted by time, never empty
    // Once set, later values are keyed even with the animate button off.
    bool animated_ = false;
};

template <>
void ValueControl<float>::apply(const float& v, void* val, GetSetMethod method) const {
    float& out = *static_cast<float*>(val);
    out = method == CTRL_ABSOLUTE ? v : out + v;
}
template <>
float ValueControl<float>::incoming(void* val, GetSetMethod method, const float& now) const {
    const float v = *static_cast<float*>(val);
    return method == CTRL_ABSOLUTE ? v : now + v;
}

template <>
void ValueControl<Point3>::apply(const Point3& v, void* val, GetSetMethod method) const {
    if (method == CTRL_ABSOLUTE) {
        *static_cast<Point3*>(val) = v;
        return;
    }
    if (superClass_ == CTRL_POINT3_CLASS_ID) {
        *static_cast<Point3*>(val) += v;
        return;
    }
    Matrix3& tm = *static_cast<Matrix3*>(val);
    // The controller's matrix goes on the left, so with row vectors it acts before the transform
    // already in tm.
    tm = (superClass_ == CTRL_SCALE_CLASS_ID ? Matrix3::Scale(v) : Matrix3::Translation(v)) * tm;
}
template <>
Point3 ValueControl<Point3>::incoming(void* val, GetSetMethod method, const Point3& now) const {
    const Point3 v = *static_cast<Point3*>(val);
    return method == CTRL_ABSOLUTE ? v : now + v;
}

template <>
void ValueControl<host::Quat>::apply(const host::Quat& v, void* val, GetSetMethod method) const {
    if (method == CTRL_ABSOLUTE) {
        *static_cast<host::Quat*>(val) = v;
        return;
    }
    Matrix3& tm = *static_cast<Matrix3*>(val);
    tm = host::RotationFromQuat(v) * tm;
}
template <>
host::Quat ValueControl<host::Quat>::incoming(void* val, GetSetMethod, const host::Quat&) const {
    return *static_cast<host::Quat*>(val);
}

template <SClass_ID superClass>
host::BuiltinClassDesc* valueDesc(const char* name, Class_ID id) {
    // Each superclass instantiates its own static, so each kind has one descriptor; the name and
    // id count only on the first call.
    static host::BuiltinClassDesc desc(name, superClass, id, "Controllers", []() -> Animatable* {
        return CreateValueControl(superClass);
    });
    return &desc;
}

}  // namespace

Control* CreateValueControl(SClass_ID superClass) {
    switch (superClass) {
        case CTRL_FLOAT_CLASS_ID:
            return new ValueControl<float>(superClass, VALUE_FLOAT_CLASS_ID, 0.0f);
        case CTRL_POINT3_CLASS_ID:
            return new ValueControl<Point3>(superClass, VALUE_POINT3_CLASS_ID, Point3());
        case CTRL_POSITION_CLASS_ID:
            return new ValueControl<Point3>(superClass, VALUE_POSITION_CLASS_ID, Point3());
        case CTRL_ROTATION_CLASS_ID:
            return new ValueControl<host::Quat>(superClass, VALUE_ROTATION_CLASS_ID, host::Quat{});
        case CTRL_SCALE_CLASS_ID:
            // Scale starts at one, as zero would flatten whatever it is applied to. An unsupported
            // superclass gives null.
            return new ValueControl<Point3>(superClass, VALUE_SCALE_CLASS_ID, Point3(1, 1, 1));
        default:
            return nullptr;
    }
}

namespace host {

std::vector<TimeValue> KeyTimes(Control* c, int depth) {
    std::vector<TimeValue> times;
    // The depth limit ends the recursion if controllers and targets lead back to each other.
    if (!c || depth > 16)
        return times;
    for (int i = 0; i < c->NumKeys(); ++i)
        times.push_back(c->GetKeyTime(i));
    for (Control* part : {c->GetPositionController(), c->GetRotationController(),
                          c->GetScaleController(), c->GetRollController()})
        for (TimeValue t : KeyTimes(part, depth + 1))
            times.push_back(t);
    // An aimed controller turns whenever its target moves.
    if (INode* target = c->GetTarget())
        for (TimeValue t : KeyTimes(target->GetTMController(), depth + 1))
            times.push_back(t);
    std::sort(times.begin(), times.end());
    // unique drops only neighbouring repeats, so the sort must come first: 0, 10, 10, 20 becomes
    // 0, 10, 20.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

void SampleInto(Control* part, Control* from, TMPart which) {
    if (!part || !from)
        return;
    std::vector<TimeValue> times = KeyTimes(from);
    // An unkeyed source still needs one sample, taken at time 0.
    if (times.empty())
        times.push_back(0);
    Interface* ip = GetCOREInterface();
    const BOOL animating = ip->GetAnimateButtonState();
    // SetValue looks at this button, so it is on only when there are several times to key. The
    // user's setting is put back after the loop.
    ip->SetAnimateButtonState(times.size() > 1);
    for (TimeValue t : times) {
        Interval valid = FOREVER;
        Matrix3 tm;
        from->GetValue(t, &tm, valid, CTRL_RELATIVE);
        TMParts parts = Decompose(tm);
        if (which == TMPart::Rotation)
            part->SetValue(t, &parts.rotation);
        else
            part->SetValue(t, which == TMPart::Position ? &parts.position : &parts.scale);
    }
    ip->SetAnimateButtonState(animating);
}

void registerValueControls() {
    auto& directory = ClassDirectory::instance();
    directory.add(valueDesc<CTRL_FLOAT_CLASS_ID>("Value_Float", VALUE_FLOAT_CLASS_ID));
    directory.add(valueDesc<CTRL_POINT3_CLASS_ID>("Value_Point3", VALUE_POINT3_CLASS_ID));
    directory.add(valueDesc<CTRL_POSITION_CLASS_ID>("Value_Position", VALUE_POSITION_CLASS_ID));
    directory.add(valueDesc<CTRL_ROTATION_CLASS_ID>("Value_Rotation", VALUE_ROTATION_CLASS_ID));
    directory.add(valueDesc<CTRL_SCALE_CLASS_ID>("Value_Scale", VALUE_SCALE_CLASS_ID));
}

}  // namespace host
