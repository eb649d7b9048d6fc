// The three renderers: headless, offscreen (SDL software renderer on a
// surface) and window (an SDL window driven as a source of the loop).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "engine/log.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "painter.hpp"
#include "x11_fd.hpp"

namespace engine {

// parseRendererKind compares its input with these strings, so changing one here also changes the
// name that is accepted there.
const char* rendererKindName(RendererKind kind) {
  switch (kind) {
    case RendererKind::Window: return "window";
    case RendererKind::Offscreen: return "offscreen";
    case RendererKind::Headless: return "headless";
  }
  return "?";
}

// The match is exact and case-sensitive: "window" gives Window, "Window" gives nullopt. A new kind
// has to be added to this list as well as to the switch above, or its name will not parse.
std::optional<RendererKind> parseRendererKind(std::string_view name) {
  for (auto k : {RendererKind::Window, RendererKind::Offscreen, RendererKind::Headless})
    if (name == rendererKindName(k)) return k;
  return std::nullopt;
}

Renderer::~Renderer() = default;

// With a callback set, a Quit is handed to it like any other event and the loop is not stopped
// here; without one, Quit stops the loop and the other events are dropped.
void Renderer::emit(Loop& loop, const RendererEvent& e) {
  if (callback_) {
    // The call goes through a copy, so a callback that replaces callback_ while it runs does not
    // destroy the function being executed. The lambda refers to fn and e on this stack frame, so
    // it is valid only until emit returns.
    auto fn = callback_;
    loop.invoke([&] { fn(e); });
  } else if (e.type == RendererEvent::Type::Quit) {
    loop.quit();
  }
}

namespace {

bool writePng(SDL_Surface* surface, const std::filesystem::path& file) {
  std::error_code ec;
  // The error code keeps a failed mkdir from throwing; a folder that could not be made shows up as
  // the failure of the save below.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (IMG_SavePNG(surface, file.c_str()) != 0) {
    log("renderer: cannot write the screenshot " + file.string() + ": " + IMG_GetError());
    return false;
  }
  return true;
}

class HeadlessRenderer final : public Renderer {
 public:
  RendererKind kind() const override { return RendererKind::Headless; }
  void drawNow() override {}
  bool saveScreenshot(const std::filesystem::path& file) override {
    log("renderer: headless, no screenshot " + file.string());
    return false;
  }
};

// Takes ownership of the surface and of the software renderer that draws into it. The frame
// therefore already lies in the surface's memory, and a screenshot is written from there with no
// read-back.
class OffscreenRenderer final : public Renderer {
 public:
  OffscreenRenderer(Display& display, SDL_Surface* surface, SDL_Renderer* renderer)
      : display_(display), surface_(surface), renderer_(renderer), painter_(std::make_unique<detail::Painter>(renderer)) {
    display_.setWindowSize(surface->w, surface->h);
  }
  ~OffscreenRenderer() override {
    painter_.reset();  // its textures go before their renderer
    // The renderer draws into the surface, so it has to go before the surface is freed.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  RendererKind kind() const override { return RendererKind::Offscreen; }
  void drawNow() override {
    painter_->paint(display_);
    // SDL may queue draw commands; the flush makes it carry them out, so that the surface holds
    // the finished frame when writePng reads it.
    SDL_RenderFlush(renderer_);
    ++frames_;
  }
  bool saveScreenshot(const std::filesystem::path& file) override {
    // Draws afresh, so the picture shows the display as it is now, and the extra frame counts in
    // frames_.
    drawNow();
    return writePng(surface_, file);
  }

 private:
  Display& display_;
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  std::unique_ptr<detail::Painter> painter_;
};

std::int64_t realMs() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

// Owns the window, the SDL renderer and one count of SDL's video subsystem, taken in makeWindow.
// The loop asks it through collectPollFds how long to sleep and then calls dispatch, which handles
// events and draws when the display's signature has changed. The loop and the display are held by
// reference and must outlive it; ui may be null.
class WindowRenderer final : public Renderer, public Source {
 public:
  WindowRenderer(Loop& loop, Display& display, NativeUi* ui, SDL_Window* window, SDL_Renderer* renderer, int fps)
      : loop_(loop),
        display_(display),
        ui_(ui),
        window_(window),
        renderer_(renderer),
        painter_(std::make_unique<detail::Painter>(renderer)),
        frameMs_(1000 / std::max(1, fps)) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    display_.setWindowSize(w, h);
    SDL_StopTextInput();  // on only while a text field has the keyboard
    xfd_ = detail::x11ConnectionFd(window_);
    // Comes last, when the fields that collectPollFds and dispatch read have been set.
    loop_.addSource(this);
  }
  ~WindowRenderer() override {
    // Leaves the loop first, so that it cannot dispatch to an object whose painter and window are
    // already gone. The rest goes in the order of dependence: textures, renderer, window,
    // subsystem.
    loop_.removeSource(this);
    painter_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // the last one out frees SDL's globals (D-Bus, ...)
  }

  RendererKind kind() const override { return RendererKind::Window; }

  void drawNow() override {
    painter_->paint(display_);
    SDL_RenderPresent(renderer_);
    // Taken after painting, so whatever painting itself changed in the display does not count as a
    // reason for another frame.
    lastSignature_ = display_.signature();
    ++frames_;
  }

  bool saveScreenshot(const std::filesystem::path& file) override {
    // The pixels must be read between painting and presenting, since SDL does not guarantee the
    // back buffer's content after a present. lastSignature_ is left alone, so a change shown here
    // for the first time is still drawn again by dispatch.
    painter_->paint(display_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // The && chain stops at the first failure: without a surface nothing is read, and without
    // pixels no file is written. The frame is presented in each case.
    bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
              writePng(s, file);
    if (s) SDL_FreeSurface(s);
    SDL_RenderPresent(renderer_);
    ++frames_;
    return ok;
  }

  // --- Source: never busy (a window keeps no virtual run alive) ---
  bool busy() const override { return false; }

  // With a check pending, the wait is what remains until the next frame: due at 1016, now 1010,
  // gives 6 ms, and an overdue frame gives 0. Otherwise it is 250 ms when the X descriptor can
  // wake the loop, or one frame's length when events have to be looked for by polling.
  void collectPollFds(std::vector<pollfd>& fds, int& timeoutMs) override {
    if (xfd_ >= 0) fds.push_back({xfd_, POLLIN, 0});
    // A frame is due soon when something may have changed; else wake only
    // to look at the window (the X connection wakes us for its events).
    int wait = checkPending_ ? static_cast<int>(std::max<std::int64_t>(0, nextFrameMs_ - realMs()))
                             : (xfd_ >= 0 ? 250 : frameMs_);
    // A negative timeout means that nobody has set a limit yet; otherwise the shorter wait wins,
    // so this never lengthens another source's.
    timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
  }

  // Events are handled on each call, but the display is checked at most once per frameMs_. A call
  // that comes too early leaves checkPending_ set, which makes collectPollFds ask to be woken when
  // the frame is due.
  void dispatch() override {
    pumpEvents();
    std::int64_t now = realMs();
    if (now < nextFrameMs_) {
      checkPending_ = true;
      return;
    }
    checkPending_ = false;
    // Counted from now and not from the missed due time, so a late frame is not followed by a
    // burst of others catching up.
    nextFrameMs_ = now + frameMs_;
    if (forceRedraw_ || display_.signature() != lastSignature_) {
      // Cleared before drawing, so that a window event handled by the pump below can ask for
      // another redraw without being overwritten.
      forceRedraw_ = false;
      drawNow();
      // Presenting can move events from the X socket into the client library's queue, where a poll
      // on the descriptor no longer sees them.
      pumpEvents();  // what arrived while presenting
    }
  }

 private:
  // Mouse positions come in window units, the display works from output pixels. With a window 400
  // wide and an output of 800, x = 100 becomes pixel 200 before pixelToContent. The max keeps a
  // window of size zero from dividing by zero.
  Point toContent(int wx, int wy) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    return display_.pixelToContent(Point{wx * static_cast<double>(ow) / std::max(1, ww),
                                         wy * static_cast<double>(oh) / std::max(1, wh)});
  }

  void pumpEvents() {
    // Text input is switched only when the focus has changed since the last pump; textInput_
    // starts false to match the constructor's SDL_StopTextInput.
    bool wantText = ui_ && ui_->keyboardFocus();
    if (wantText != textInput_) {
      textInput_ = wantText;
      wantText ? SDL_StartTextInput() : SDL_StopTextInput();
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
  }

  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT: emit(loop_, {RendererEvent::Type::Quit, "", ""}); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          minimised_ = true;
          emit(loop_, {RendererEvent::Type::Suspend, "", ""});
        } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED && minimised_) {
          minimised_ = false;
          emit(loop_, {RendererEvent::Type::Resume, "", ""});
        } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
          mouseDown_ = false;  // the system takes the touch away
          display_.cancelTouch(0);
        } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          int w = 0, h = 0;
          SDL_GetRendererOutputSize(renderer_, &w, &h);
          display_.setWindowSize(w, h);
        }
        // Done for any window event, as an exposed or resized window needs painting even when the
        // display's signature is unchanged.
        forceRedraw_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT) {
          mouseDown_ = true;
          Point p = toContent(ev.button.x, ev.button.y);
          display_.touch(TouchPhase::Began, p.x, p.y, 0);
        }
        break;
      case SDL_MOUSEMOTION:
        if (mouseDown_) {
          Point p = toContent(ev.motion.x, ev.motion.y);
          display_.touch(TouchPhase::Moved, p.x, p.y, 0);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // After a lost focus has cancelled the touch, mouseDown_ is false and the late release
        // sends no Ended.
        if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          Point p = toContent(ev.button.x, ev.button.y);
          display_.touch(TouchPhase::Ended, p.x, p.y, 0);
        }
        break;
      case SDL_TEXTINPUT:
        if (ui_) loop_.invoke([&] { ui_->typeText(ev.text.text); });
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = ev.type == SDL_KEYDOWN;
        SDL_Keycode sym = ev.key.keysym.sym;
        // Key repeats pass here, so holding backspace keeps deleting, while the Key event below is
        // sent once per press and once per release. That event goes out even when a text field has
        // the focus.
        if (down && ui_ && ui_->keyboardFocus()) {
          if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) loop_.invoke([&] { ui_->pressKey("return"); });
          if (sym == SDLK_BACKSPACE) loop_.invoke([&] { ui_->pressKey("backspace"); });
        }
        if (!ev.key.repeat) emit(loop_, {RendererEvent::Type::Key, SDL_GetKeyName(sym), down ? "down" : "up"});
        break;
      }
      default: break;
    }
  }

  Loop& loop_;
  Display& display_;
  NativeUi* ui_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::unique_ptr<detail::Painter> painter_;
  // Whole milliseconds per frame: 60 fps gives 16; 0 or less is taken as 1 fps and gives 1000.
  int frameMs_;
  int xfd_ = -1;
  // Zero makes the first dispatch count as due, and forceRedraw_ makes it draw whatever the
  // signature is.
  std::int64_t nextFrameMs_ = 0;
  bool checkPending_ = true;
  bool forceRedraw_ = true;
  std::uint64_t lastSignature_ = 0;
  // True while a touch with id 0 is open in the display: Began was sent, but no Ended or cancel
  // yet.
  bool mouseDown_ = false;
  bool minimised_ = false;
  bool textInput_ = false;
};

// Gives null on failure, with the reason in *error if error is not null. Sizes below 1 are raised
// to 1. On success the returned object owns both the surface and the renderer.
std::unique_ptr<Renderer> makeOffscreen(Display& display, const RendererOptions& o, std::string* error) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, std::max(1, o.width), std::max(1, o.height), 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!r) {
    if (error) *error = std::string("offscreen renderer: ") + SDL_GetError();
    if (surface) SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::make_unique<OffscreenRenderer>(display, surface, r);
}

std::unique_ptr<Renderer> makeWindow(Loop& loop, Display& display, NativeUi* ui, const RendererOptions& o,
                                     std::string* error) {
  // Reads SDL's last error, so it has to be called before any clean-up, which could replace the
  // message; that is why the failure paths below keep its result, clean up and then return.
  auto fail = [&](const char* what) -> std::unique_ptr<Renderer> {
    if (error) *error = std::string("window renderer: ") + what + ": " + SDL_GetError();
    return nullptr;
  };
  // SIGINT and SIGTERM keep their usual meaning: SDL would turn them into a
  // quit event that only a window's event pump ever reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
  SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, o.width), std::max(1, o.height), SDL_WINDOW_RESIZABLE);
  if (!w) {
    auto r = fail("no window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return r;
  }
  // No vsync: the loop paces the frames and must not block in present.
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
  // Machines without an accelerated driver still get a window, drawn by SDL's software renderer.
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    auto out = fail("no renderer");
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return out;
  }
  return std::make_unique<WindowRenderer>(loop, display, ui, w, r, o.fps);
}

}  // namespace

// Only the window kind uses loop and ui. Headless cannot fail here; the other two return null and
// fill *error.
std::unique_ptr<Renderer> makeRenderer(RendererKind kind, Loop& loop, Display& display, NativeUi* ui,
                                       const RendererOptions& options, std::string* error) {
  switch (kind) {
    case RendererKind::Headless: return std::make_unique<HeadlessRenderer>();
    case RendererKind::Offscreen: return makeOffscreen(display, options, error);
    case RendererKind::Window: return makeWindow(loop, display, ui, options, error);
  }
  return nullptr;
}

bool windowAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // With neither variable set to something, the answer is no without starting SDL.
  if ((!x || !*x) && (!wl || !*wl)) return false;
  // SIGINT and SIGTERM keep their usual meaning: SDL would turn them into a
  // quit event that only a window's event pump ever reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The variables may name a display that does not answer, so the video subsystem is really
  // started, then released to keep SDL's count balanced. No window is opened, so makeWindow can
  // still fail after a yes.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

}  // namespace engine
