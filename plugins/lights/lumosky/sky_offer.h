// After a sun is created the user is offered a sky that follows it in the environment slot.
#pragma once

class Interface;
class Texmap;

namespace LumoUtils {

// Asks, and on yes puts a new LumoSky named "DefaultLumoSky" into the environment slot and
// switches the slot on; a map already there is replaced only when the user agrees. Answers the
// new map, or null when none was made.
Texmap* offerSkyForSun(Interface* ip);

}  // namespace LumoUtils
