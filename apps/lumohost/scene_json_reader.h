// Reads a scene file's JSON text into a document, refusing before anything is built what the
// scene builder could not take safely: values nested past a fixed depth, and numbers past the
// range of a double. Refusals name the entry and the field they were found in. Keys keep
// their order in the file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lumohost {

// Containers nested deeper than this are refused; a scene needs fewer than ten levels.
constexpr int kMaxSceneJsonDepth = 64;

// False with the message in error when the text is malformed or refused.
bool readSceneJson(const std::string& text, nlohmann::ordered_json& doc, std::string& error);

}  // namespace lumohost
