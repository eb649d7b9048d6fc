// The launcher's stub scenes as both sides of the script boundary name
// them: the pool "scene1" ... "scene30", each known to the scene engine as
// "scenes." followed by the stub's name.
#pragma once

#include <string>

namespace game {

inline constexpr int STUB_SCENE_COUNT = 30;
inline constexpr const char* STUB_SCENE_ENGINE_PREFIX = "scenes.";

// The stub's name, "scene1" for n = 1.
inline std::string stubSceneName(int n) { return "scene" + std::to_string(n); }
// The engine's name of a stub: "scenes.scene1".
inline std::string stubEngineName(const std::string& stub) { return STUB_SCENE_ENGINE_PREFIX + stub; }

}  // namespace game
