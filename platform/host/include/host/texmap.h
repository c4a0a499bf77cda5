// Materials and texture maps as far as the parameter blocks refer to them.
#pragma once

#include "host/ref.h"

class MtlBase : public ReferenceTarget {};

class Texmap : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
};

class Mtl : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
};
