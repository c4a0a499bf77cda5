// The matte word of a hit's default surface-properties facet: a facet that carries one
// answers it through this interface.
#pragma once

namespace LumoUtils {

class MatteFacet {
  public:
    virtual ~MatteFacet() = default;
    virtual int matteWord() = 0;
};

}  // namespace LumoUtils
