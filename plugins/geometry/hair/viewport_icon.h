// The viewport icon of geometry that shows no mesh of its own (the fur, the infinite plane): a
// square with its diagonals and a normal arrow that keeps its size on the screen, optionally
// labelled with the class's name at its origin.
#pragma once

#include <functional>

#include <host.h>

namespace LumoUtils {

// The icon's box in its own frame.
inline constexpr Box3 kViewportIconBox{Point3(-40, -40, 0), Point3(40, 40, 40)};

// The node's object transform without scale, scaled so that the icon covers the same pixels
// at any zoom: 360 icon units span the viewport's world width at the node. Without a viewport
// (the renderer's box queries) the scale is 1.
Matrix3 iconFrame(TimeValue t, INode* node, ViewExp* vpt);

// The node's wire colour; the freeze colour when frozen, else the selection colour when
// selected.
Point3 iconColour(INode* node);

// Draws the icon in the node's colour: the square filled (unless the window shows wireframe
// only) and eleven segments; with a label, the label centred on the icon's origin in black,
// then one pixel up and left in white. Leaves the window's transform at the icon frame.
void drawViewportIcon(TimeValue t, INode* node, ViewExp* vpt, const char* label);

// A hit test the host's way: a point region (or box) of 4 pixels, the window in pick mode
// without lighting while `draw` draws, its limits restored after. A point or crossing region
// answers whether anything drawn came within it; a window selection answers 1.
int hitTestDrawing(int type, int crossing, IPoint2* p, ViewExp* vpt,
                   const std::function<void()>& draw);

// The icon's box in the world, grown by half the label's larger pixel extent (in world units
// at the node) around the node's position, so that the label is inside it.
void iconWorldBox(TimeValue t, INode* node, ViewExp* vpt, const char* label, Box3& box);

// The local icon box, or the union of its corners through `tm`.
void iconDeformBox(Box3& box, const Matrix3* tm);

}  // namespace LumoUtils
