// The platform's base folders that files are named relative to.
#pragma once

namespace engine {

enum class BaseDir { Resource, Documents, Temporary };

}  // namespace engine
