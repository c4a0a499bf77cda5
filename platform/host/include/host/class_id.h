// Class identity: a two-part Class_ID and the super-class id of the host's plug-in kinds.
#pragma once

#include <cstdint>
#include <functional>

using SClass_ID = std::uint32_t;

// Both parts together form the identity, so ids that share only one part are different classes.
class Class_ID {
  public:
    // A default id has all bits set in both parts, so it differs from Class_ID(0, 0).
    constexpr Class_ID() = default;
    constexpr Class_ID(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}
    constexpr std::uint32_t PartA() const { return a_; }
    constexpr std::uint32_t PartB() const { return b_; }
    constexpr bool operator==(const Class_ID&) const = default;
    // Orders by the first part, then the second, which lets ids serve as keys in sorted
    // containers.
    constexpr auto operator<=>(const Class_ID&) const = default;

  private:
    std::uint32_t a_ = 0xffffffff, b_ = 0xffffffff;
};

template <>
struct std::hash<Class_ID> {
    std::size_t operator()(const Class_ID& id) const noexcept {
        // The first part fills the upper half and the second the lower, so distinct ids get
        // distinct hashes: (0x1001, 0) gives 0x100100000000. The shift relies on a 64-bit size_t.
        return (std::size_t(id.PartA()) << 32) ^ id.PartB();
    }
};

// Interface ids are Class_IDs too (function publishing, object interfaces).
using Interface_ID = Class_ID;

// Super classes the suite registers or asks about.
constexpr SClass_ID GEN_HELPER_CLASS_ID = 0x0;
// Zero is already a real super class above, so it can't stand for "none" in an SClass_ID.
constexpr SClass_ID BASENODE_CLASS_ID = 0x1;
constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x82;
constexpr SClass_ID REF_MAKER_CLASS_ID = 0x100;
constexpr SClass_ID REF_TARGET_CLASS_ID = 0x200;
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
// CameraObject returns this from SuperClassID, so classes derived from it are found under it
// unless they override that.
constexpr SClass_ID CAMERA_CLASS_ID = 0x20;
constexpr SClass_ID LIGHT_CLASS_ID = 0x30;
constexpr SClass_ID SHAPE_CLASS_ID = 0x40;
constexpr SClass_ID HELPER_CLASS_ID = 0x50;
constexpr SClass_ID SYSTEM_CLASS_ID = 0x60;
constexpr SClass_ID OSM_CLASS_ID = 0x810;
constexpr SClass_ID WSM_CLASS_ID = 0x820;
constexpr SClass_ID MATERIAL_CLASS_ID = 0xc00;
// Lookups such as CreateInstance take a super class together with a Class_ID, here for example
// checkerClassID.
constexpr SClass_ID TEXMAP_CLASS_ID = 0xc10;
constexpr SClass_ID RENDERER_CLASS_ID = 0xf00;
constexpr SClass_ID RENDER_ELEMENT_CLASS_ID = 0x1150;
constexpr SClass_ID RENDER_EFFECT_CLASS_ID = 0xfe0;
constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x9003;
constexpr SClass_ID CTRL_POINT3_CLASS_ID = 0x9004;
constexpr SClass_ID CTRL_POSITION_CLASS_ID = 0x900b;
constexpr SClass_ID CTRL_ROTATION_CLASS_ID = 0x900c;
constexpr SClass_ID CTRL_MATRIX3_CLASS_ID = 0x9008;
