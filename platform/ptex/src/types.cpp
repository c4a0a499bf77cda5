/*
 * Turns the mesh, data and border enumerations into short lowercase names and gives the byte size
 * of one stored value.
 */
#include "ptex/types.h"

namespace Ptex {

const char* toString(MeshType t) {
    return t == MeshType::Triangle ? "triangle" : "quad";
}

const char* toString(DataType t) {
    switch (t) {
        case DataType::UInt8:
            return "uint8";
        case DataType::UInt16:
            return "uint16";
        case DataType::Half:
            return "float16";
        case DataType::Float:
            return "float32";
    }
    // Reached only by a number that matches no enumerator.
    return "?";
}

const char* toString(BorderMode m) {
    switch (m) {
        case BorderMode::Clamp:
            return "clamp";
        case BorderMode::Black:
            return "black";
        case BorderMode::Periodic:
            return "periodic";
    }
    return "?";
}

int bytesPerValue(DataType t) {
    // Indexed by the enumerator's number, so the order must follow DataType's declaration.
    static const int kBytes[] = {1, 2, 2, 4};
    return kBytes[static_cast<int>(t)];
}

}  // namespace Ptex
