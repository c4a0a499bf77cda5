// Scene files: every node of the scene and every object it references, each saved by its
// class's own Save inside a chunk of the file, with the references between them by scene id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Interface;

namespace host {

std::vector<std::uint8_t> SaveScene(Interface* ip);
bool SaveSceneFile(Interface* ip, const std::string& path, std::string& error);
// Replaces the scene with the one stored. A file that is cut short, damaged, or names a class
// no loaded library registers is refused with a reason, and the scene is left as it was.
// Before anything of it reaches the scene every reference is checked: it names an object of
// the file, a block only in its own slot of its own class, nothing its maker does not take and
// nothing that closes a cycle; every object keeps the blocks its class always has; node
// matrices are finite and node parents are nodes that are not their own descendants.
bool LoadScene(Interface* ip, const std::uint8_t* data, std::size_t size, std::string& error);
bool LoadSceneFile(Interface* ip, const std::string& path, std::string& error);

}  // namespace host
