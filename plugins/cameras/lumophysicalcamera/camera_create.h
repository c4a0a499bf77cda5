// Placing cameras in the viewports: the creation command mode (a click for the camera and,
// for a targeted one, a drag to its target) and the object's own creation callback.
#pragma once

class CreateMouseCallBack;
class Interface;
class LumoCamera;

int beginCameraCreation(Interface* ip);
int endCameraCreation(Interface* ip);
// The camera the creation mode holds ready for the next click; null outside the mode.
LumoCamera* cameraBeingCreated();
// The callback through which the host itself places `camera`.
CreateMouseCallBack* cameraCreateCallback(LumoCamera* camera);
