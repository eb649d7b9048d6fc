// Renderers draw the display tree (engine/display.hpp): one interface, three
// backends.
//   window     an SDL2 window at up to 60 frames a second that redraws only
//              when what is drawn changed (a still screen costs next to no
//              CPU); its events (quit, minimise and restore, keys, the mouse
//              as touch 0, typing into the focused text field) feed the loop;
//   offscreen  SDL2's software renderer on a surface, drawn on request (a
//              PNG of the current frame);
//   headless   draws nothing (tests).
// The window size, in pixels, sets the display's letterbox metrics.
//
// Layer: render, on top of display and native UI. Knows nothing of scenes
// or the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display.hpp"
#include "engine/loop.hpp"

namespace engine {

class NativeUi;

enum class RendererKind { Window, Offscreen, Headless };
// "window", "offscreen", "headless".
const char* rendererKindName(RendererKind kind);
std::optional<RendererKind> parseRendererKind(std::string_view name);

struct RendererOptions {
  int width = 540, height = 960;  // pixels
  int fps = 60;
  std::string title = "showgame";
};

// What the window reports besides touches and typing.
struct RendererEvent {
  enum class Type { Quit, Suspend, Resume, Key };
  Type type = Type::Quit;
  std::string keyName;  // Key: SDL's key name ("Escape", "Return", "A", ...)
  std::string phase;    // Key: "down" or "up"
};

class Renderer {
 public:
  virtual ~Renderer();
  virtual RendererKind kind() const = 0;
  // Draws the display now (the window also shows it).
  virtual void drawNow() = 0;
  // Draws the display now and writes it as a PNG; false, logged, when it
  // cannot (headless always).
  virtual bool saveScreenshot(const std::filesystem::path& file) = 0;
  std::uint64_t framesDrawn() const { return frames_; }

  // The window's system events reach this callback on the loop's thread, at
  // its error edge. Without one, quit asks the loop to quit.
  using EventCallback = std::function<void(const RendererEvent&)>;
  void setEventCallback(EventCallback fn) { callback_ = std::move(fn); }

 protected:
  void emit(Loop& loop, const RendererEvent& e);
  std::uint64_t frames_ = 0;
  EventCallback callback_;
};

// Nothing, with *error set, when the backend cannot start (no video for a
// window, ...). ui, when given, gets the window's typing.
std::unique_ptr<Renderer> makeRenderer(RendererKind kind, Loop& loop, Display& display, NativeUi* ui,
                                       const RendererOptions& options, std::string* error = nullptr);

// Whether a window can be opened: $DISPLAY (or $WAYLAND_DISPLAY) is set and
// SDL's video starts.
bool windowAvailable();

}  // namespace engine
