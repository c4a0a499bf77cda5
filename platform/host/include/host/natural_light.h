// The kind of natural light a light class is, as the host's daylight system asks a class
// descriptor for it: a sun, a sky, or neither.
#pragma once

#include "host/fpinterface.h"

constexpr Interface_ID NATURAL_LIGHT_CLASS_INTERFACE_ID(0x75985ea5, 0x115c2791);

class NaturalLightClass : public FPStaticInterface {
  public:
    // Scripting functions "isSun" and "isSky": no arguments, a TYPE_BOOL result.
    enum { kIsSun = 0, kIsSky = 1 };
    virtual BOOL IsSun() const = 0;
    virtual BOOL IsSky() const = 0;
};

// The host's implementation that a class descriptor carries and answers from its
// GetInterface(NATURAL_LIGHT_CLASS_INTERFACE_ID).
class NaturalLightClassBaseImp : public NaturalLightClass {
  public:
    NaturalLightClassBaseImp(ClassDesc* cd, bool sun, bool sky)
        : desc_(NATURAL_LIGHT_CLASS_INTERFACE_ID, "NaturalLightClass", 0, cd, 0, {}),
          sun_(sun),
          sky_(sky) {}
    FPInterfaceDesc* GetDesc() override { return &desc_; }
    BOOL IsSun() const override { return sun_ ? TRUE : FALSE; }
    BOOL IsSky() const override { return sky_ ? TRUE : FALSE; }
    // The scripting name of function `fid`, or null.
    static const char* FunctionName(FunctionID fid) {
        return fid == kIsSun ? "isSun" : fid == kIsSky ? "isSky" : nullptr;
    }

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams*) override {
        if (fid != kIsSun && fid != kIsSky)
            return FPS_NO_SUCH_FUNCTION;
        result = FPValue::Int(fid == kIsSun ? IsSun() : IsSky());
        result.type = TYPE_BOOL;
        return FPS_OK;
    }

  private:
    FPInterfaceDesc desc_;
    bool sun_, sky_;
};
