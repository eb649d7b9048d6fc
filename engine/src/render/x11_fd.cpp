// The X connection of an SDL window (see x11_fd.hpp).
#include "x11_fd.hpp"

#include <SDL.h>
#if __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#define ENGINE_HAVE_X11 1
#endif

namespace engine::detail {

int x11ConnectionFd(SDL_Window* window) {
#ifdef ENGINE_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace engine::detail
