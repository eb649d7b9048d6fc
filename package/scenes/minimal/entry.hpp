// The entry of a stand-in screen's script, all that the screen's own file
// needs (the class is in MinimalScreen.hpp).
#pragma once

#include <memory>

struct Globals;
namespace engine {
class Object;
}

namespace game {

// A fresh stand-in screen for the screen path.
std::shared_ptr<engine::Object> makeMinimalScreen(Globals& G, const char* path);

}  // namespace game
