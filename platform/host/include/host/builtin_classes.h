// The classes the host itself provides (primitives, the standard material, lights, the
// target camera), found by name in host::ClassDirectory like those of loaded libraries.
#pragma once

#include "host/classdesc.h"

namespace host {

class BuiltinClassDesc : public ClassDesc2 {
  public:
    using Factory = Animatable* (*)();
    BuiltinClassDesc(const char* name, SClass_ID superClass, Class_ID id, const char* category,
                     Factory make)
        : name_(name), superClass_(superClass), id_(id), category_(category), make_(make) {}

    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return make_(); }
    const char* ClassName() override { return name_; }
    const char* InternalName() override { return name_; }
    SClass_ID SuperClassID() override { return superClass_; }
    Class_ID ClassID() override { return id_; }
    const char* Category() override { return category_; }

  private:
    const char* name_;
    SClass_ID superClass_;
    Class_ID id_;
    const char* category_;
    Factory make_;
};

// Adds every built-in class to the directory; calling it again adds nothing.
void registerBuiltinClasses();

}  // namespace host
