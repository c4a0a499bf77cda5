/*
 * Enters the host's own classes in the class directory, where CreateInstance looks them up by
 * superclass and class id. It has to run before such a lookup can succeed.
 */
#include "host/builtin_classes.h"
#include "host/hair_fur.h"

#include "host/camera.h"
#include "host/checker.h"
#include "host/control.h"
#include "host/daylight.h"
#include "host/lights.h"
#include "host/modifier.h"
#include "host/photometric_light.h"
#include "host/primitives.h"
#include "host/stdmat.h"
#include "host/target.h"

namespace host {

void registerBuiltinClasses() {
    auto& directory = ClassDirectory::instance();
    // The directory keeps each descriptor once, so a second call adds nothing.
    for (ClassDesc2* cd :
         {GetTriObjectDesc(), GetSphereDesc(), GetBoxDesc(), GetPlaneDesc(), GetStdMatDesc(),
          GetOmniLightDesc(), GetDirLightDesc(), GetTargetCameraDesc(), GetCheckerDesc(),
          GetDerivedObjectDesc(), GetDaylightSystemDesc(), GetHairFurModDesc(),
          GetHairFurEffectDesc(), GetTargetObjectDesc(), GetPhotometricLightDesc()})
        directory.add(cd);
    // The controllers' descriptors are local to their own source file, so that file adds them.
    registerControlClasses();
    // This is a core interface and not a class, so it goes to the core's registry instead of the
    // directory.
    RegisterCOREInterface(hairFurInterface());
}

}  // namespace host
