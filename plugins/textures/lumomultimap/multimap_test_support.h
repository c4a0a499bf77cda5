// What the multi-sub tests share: a map of one colour and a shade context with a material
// number and a node.
#pragma once

#include <host/inode.h>
#include <host/shade_context.h>
#include <host/texmap.h>

namespace LumoMultiSub::test {

class ConstantMap : public Texmap {
  public:
    explicit ConstantMap(AColor c, float mono = 0) : c_(c), mono_(mono) {}
    Class_ID ClassID() override { return Class_ID(0x51, 0x52); }
    void GetClassName(MSTR& name) override { name = "Constant"; }
    AColor EvalColor(ShadeContext&) override { return c_; }
    float EvalMono(ShadeContext&) override { return mono_; }
    Point3 EvalNormalPerturb(ShadeContext&) override { return {1, 2, 3}; }
    void Update(TimeValue, Interval&) override { ++updates; }
    int updates = 0;

  private:
    AColor c_;
    float mono_;
};

class Context : public ShadeContext {
  public:
    INode* Node() override { return node; }
    INode* node = nullptr;
};

}  // namespace LumoMultiSub::test
