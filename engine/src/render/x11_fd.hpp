// The descriptor of a window's X connection, so the loop can sleep on it;
// kept apart because the X headers define names (None, Display, ...) that
// clash with the engine's.
#pragma once

struct SDL_Window;

namespace engine::detail {

// -1 when the window is not on X11 (or the X headers were not there).
int x11ConnectionFd(SDL_Window* window);

}  // namespace engine::detail
