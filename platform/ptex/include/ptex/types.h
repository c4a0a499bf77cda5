// Basic vocabulary of a Ptex file: mesh and data types, border modes and per-face records.
#pragma once

#include <cstdint>

namespace Ptex {

enum class MeshType { Triangle = 0, Quad = 1 };
enum class DataType { UInt8 = 0, UInt16 = 1, Half = 2, Float = 3 };
enum class BorderMode { Clamp = 0, Black = 1, Periodic = 2 };

// Edges of a face, counter-clockwise from the bottom. Triangles use the first three.
enum Edge { Bottom = 0, Right = 1, Top = 2, Left = 3 };

const char* toString(MeshType t);
const char* toString(DataType t);
const char* toString(BorderMode m);
int bytesPerValue(DataType t);

// One face's resolution, neighbours and flags, as stored in the Face Info block.
struct FaceInfo {
    enum Flags : uint8_t { Constant = 1, HasEdits = 2, NeighborhoodConstant = 4, Subface = 8 };

    int8_t ulog2 = 0;
    int8_t vlog2 = 0;
    uint8_t adjEdges = 0;  // 2 bits per edge: the neighbour's shared edge
    uint8_t flags = 0;
    int32_t adjFaces[4] = {-1, -1, -1, -1};

    int ures() const { return 1 << ulog2; }
    int vres() const { return 1 << vlog2; }
    int adjFace(int edge) const { return adjFaces[edge]; }
    int adjEdge(int edge) const { return (adjEdges >> (2 * edge)) & 3; }
    bool isConstant() const { return flags & Constant; }
    bool hasEdits() const { return flags & HasEdits; }
    bool isNeighborhoodConstant() const { return flags & NeighborhoodConstant; }
    bool isSubface() const { return flags & Subface; }
};

}  // namespace Ptex
