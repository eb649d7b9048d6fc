// The display's frame cost and idle cost.
//   BM_SceneFrame: one frame of a full 1080x1920 screen (a full-screen
//   background, pictures with transparency, boxes with outlines, a circle,
//   texts) while a transition turns and scales two of its pictures, drawn by
//   the offscreen renderer (SDL's software renderer);
//   BM_QuestionScreenBusiestSecond: the built question screen (its pictures,
//   furniture and score box, from the launcher's debug documents) in the
//   second after an answer: the time bar sliding, the chosen button in its
//   pressed look and the cross-fade to the next screen running;
//   BM_SdlFullScreenTexture: SDL alone presenting one full-screen texture on
//   the same kind of target: the floor any frame pays.
// Their ratios are printed. Then a still screen in a window (SDL's dummy video
// driver when there is no display), once its first frame is drawn, runs on
// the real loop for 10 s (--still-seconds=N to change) and the CPU it used
// is measured with getrusage: the goal is under 1% of one core.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/display.hpp"
#include "engine/render.hpp"
#include "engine/scene.hpp"
#include "engine/transition.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/params.hpp"
#include "game/screens.hpp"
#include "host.hpp"
#include "report.hpp"
#include "support/screen_fakes.hpp"
#include "support/temp_dir.hpp"

using namespace engine;

namespace {

constexpr int kW = 1080, kH = 1920;

std::shared_ptr<Pixmap> picture(int w, int h, bool transparentCorners) {
  auto p = Pixmap::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* px = &p->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / w);
      px[1] = static_cast<std::uint8_t>(y * 255 / h);
      px[2] = 160;
      bool corner = transparentCorners && (x < w / 8 || x > w * 7 / 8) && (y < h / 8 || y > h * 7 / 8);
      px[3] = corner ? 0 : 255;
    }
  return p;
}

std::shared_ptr<Image> image(Group& parent, std::shared_ptr<const Pixmap> pix, double x, double y, double w,
                             double h) {
  auto img = std::make_shared<Image>();
  img->pixmap = std::move(pix);
  img->x = x;
  img->y = y;
  img->width = w;
  img->height = h;
  parent.insert(img);
  return img;
}

// The screens' usual furniture on one full screen.
struct Scene {
  std::shared_ptr<Image> spinner, shape;
  explicit Scene(Group& stage) {
    auto view = newGroup(&stage);
    image(*view, picture(kW, kH, false), 540, 960, kW, kH);
    image(*view, picture(160, 60, true), 540, 120, 160, 60);
    auto button = picture(350, 300, true);
    for (int i = 0; i < 4; ++i) image(*view, button, i % 2 ? 740 : 340, i < 2 ? 760 : 1160, 350, 300);
    auto box = newRect(view.get(), 540, 1720, 600, 90);
    box->stroke = {0, 0, 0, 1};
    box->strokeWidth = 7;
    auto score = newText(view.get(), "YOUR SCORE 180", 540, 1720, "HelveticaNeueLTStd-Hv.otf", 60);
    score->fill = {0, 0, 0, 1};
    auto dot = newCircle(view.get(), 540, 1500, 20);
    dot->fill = {0, 0, 0, 1};
    image(*view, picture(540, 120, true), 540, 1840, 540, 120);
    spinner = image(*view, picture(200, 200, true), 540, 1560, 200, 200);
    shape = image(*view, picture(400, 400, true), 540, 420, 400, 400);
  }
};

struct Fixture {
  std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>();
  Loop loop{time};
  Storage storage{{"/nonexistent", "/nonexistent", "/nonexistent"}};
  Transitions transitions{loop};
  Display display{loop, storage};
};

void BM_SceneFrame(benchmark::State& state) {
  Fixture f;
  RendererOptions o;
  o.width = kW;
  o.height = kH;
  auto renderer = makeRenderer(RendererKind::Offscreen, f.loop, f.display, nullptr, o);
  Scene scene(*f.display.stage());
  TransitionParams spin;
  spin.rotation = 360;
  spin.time = 600;
  spin.iterations = 0;
  f.transitions.to(scene.spinner, spin);
  TransitionParams beat;
  beat.xScale = beat.yScale = 0.8;
  beat.time = 400;
  beat.iterations = 0;
  beat.transition = easing::outElastic;
  f.transitions.to(scene.shape, beat);
  renderer->drawNow();  // textures made once, outside the timing
  for (auto _ : state) {
    f.loop.advance(16);
    renderer->drawNow();
  }
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

// The question screen on the launcher's host, offscreen at the canvas's size.
struct QuestionHost {
  testsupport::TempDir dir;
  std::unique_ptr<app::Host> host;
  std::shared_ptr<game::EventRecord> event = std::make_shared<game::EventRecord>();

  QuestionHost() {
    app::HostOptions o;
    o.roots = {APP_RESOURCES_DIR, dir / "docs", dir / "tmp"};
    o.time = std::make_shared<VirtualTime>();
    o.renderer = RendererKind::Offscreen;
    o.http = HttpBackend::Fake;
    o.settings.set("display.windowWidth", kW);
    o.settings.set("display.windowHeight", kH);
    host = std::make_unique<app::Host>(std::move(o));
    host->useDebugDocs();
    Globals& G = host->globals();
    auto run = [&G](const std::string& path) { return G.deploy->runScript(G.ROOT_PATH + path + SCRIPT_EXT, G.ROOT_DIR); };
    G.SceneRouter = std::dynamic_pointer_cast<game::SceneRouterApi>(run("modules/SceneRouter"));
    G.STRINGS = std::dynamic_pointer_cast<game::StringTable>(run("pics/Strings"));
    G.SOUNDS = std::dynamic_pointer_cast<game::SoundsApi>(run("modules/Sounds"));
    G.VISUAL_HELPER = std::dynamic_pointer_cast<game::VisualHelperApi>(run("modules/Visual_Helper"));
    G.gameManager = std::make_shared<testsupport::RecordingGame>();
    G.eventsManager = std::make_shared<testsupport::AnswerLog>();
    G.userMainScore = std::string("1180");
    event->id = 101;
    event->eventType = 1;
    event->answers = game::TextList{{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}};
    event->rightAnswer = 2;
    event->score = 100;
  }
  Loop& loop() { return host->loop(); }
  // Shows a question with its time bar and presses answer 2 (release: the
  // cross-fade to the waiting-for-results screen starts).
  void answerOnce(bool release = true) {
    Globals& G = host->globals();
    engine::SceneOptions o;
    o.effect = "";
    o.time = 0;
    game::params::event.set(o.params, event);
    G.SceneRouter->gotoScene("scenes/questionScreen", o);
    loop().advance(0);
    auto screen = G.SceneRouter->getScene("scenes/questionScreen");
    std::dynamic_pointer_cast<game::CounterScreen>(screen)->UpdateCounter(15);
    loop().advance(3000);
    for (const auto& c : screen->view->children())
      if (c->tag == Tag(2)) {
        auto p = Display::centerOf(*c);
        host->display().touch(TouchPhase::Began, p.x, p.y);
        if (release) host->display().touch(TouchPhase::Ended, p.x, p.y);
      }
  }
};

void BM_QuestionScreenBusiestSecond(benchmark::State& state) {
  QuestionHost q;
  constexpr int kFramesPerAnswer = 500 / 16;  // the cross-fade's frames
  int frame = 0;
  q.answerOnce();
  q.host->renderer().drawNow();
  for (auto _ : state) {
    if (frame++ == kFramesPerAnswer) {
      state.PauseTiming();
      frame = 1;
      q.loop().advance(1000);
      q.answerOnce();
      state.ResumeTiming();
    }
    q.loop().advance(16);
    q.host->renderer().drawNow();
  }
}
BENCHMARK(BM_QuestionScreenBusiestSecond)->Unit(benchmark::kMillisecond);

// The same screen with the button held: the time bar slides, no transition.
void BM_QuestionScreenPressed(benchmark::State& state) {
  QuestionHost q;
  q.answerOnce(false);
  q.host->renderer().drawNow();
  for (auto _ : state) {
    q.loop().advance(16);
    q.host->renderer().drawNow();
  }
}
BENCHMARK(BM_QuestionScreenPressed)->Unit(benchmark::kMillisecond);

void BM_SdlFullScreenTexture(benchmark::State& state) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  auto pix = picture(kW, kH, false);
  SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
  SDL_UpdateTexture(tex, nullptr, pix->rgba.data(), kW * 4);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, tex, nullptr, nullptr);
    SDL_RenderFlush(r);
  }
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_SdlFullScreenTexture)->Unit(benchmark::kMillisecond);

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

void stillScreen(int seconds) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 0);
  Loop loop;  // real time
  Storage storage{{"/nonexistent", "/nonexistent", "/nonexistent"}};
  Transitions transitions{loop};
  Display d{loop, storage};
  NativeUi ui{loop, d, transitions};
  RendererOptions o;
  std::string error;
  auto renderer = makeRenderer(RendererKind::Window, loop, d, &ui, o, &error);
  if (!renderer) {
    std::printf("still screen: no window (%s)\n", error.c_str());
    return;
  }
  Scene scene(*d.stage());
  // A second to open the window and draw the first frame, not counted.
  loop.after(1000, [&loop] { loop.quit(); });
  loop.run();
  std::uint64_t framesBefore = renderer->framesDrawn();
  loop.after(seconds * 1000, [&loop] { loop.quit(); });
  auto wall0 = std::chrono::steady_clock::now();
  double cpu0 = cpuSeconds();
  loop.run();
  double cpu = cpuSeconds() - cpu0;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  std::printf("still screen, window (%s video), %.1f s: CPU %.3f s = %.2f%% of one core, %llu frames drawn meanwhile; goal < 1%%: %s\n",
              SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?", wall, cpu, 100 * cpu / wall,
              static_cast<unsigned long long>(renderer->framesDrawn() - framesBefore), 100 * cpu / wall < 1 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  int stillSeconds = 10;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--still-seconds=", 16) == 0) {
      stillSeconds = std::atoi(argv[i] + 16);
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double scene = reporter.ns("BM_SceneFrame"), floor = reporter.ns("BM_SdlFullScreenTexture");
  if (scene > 0 && floor > 0)
    std::printf("scene frame / one full-screen texture: %.2f (%.2f ms / %.2f ms)\n", scene / floor, scene / 1e6,
                floor / 1e6);
  double question = reporter.ns("BM_QuestionScreenBusiestSecond");
  if (question > 0 && floor > 0)
    std::printf("question screen's busiest second, a frame / one full-screen texture: %.2f (%.2f ms / %.2f ms); goal <= 1.6: %s\n",
                question / floor, question / 1e6, floor / 1e6, question / floor <= 1.6 ? "met" : "NOT met");
  double pressed = reporter.ns("BM_QuestionScreenPressed");
  if (pressed > 0 && floor > 0)
    std::printf("question screen, a button held, no transition / one full-screen texture: %.2f (%.2f ms / %.2f ms)\n",
                pressed / floor, pressed / 1e6, floor / 1e6);
  if (stillSeconds > 0) stillScreen(stillSeconds);
  benchmark::Shutdown();
  return 0;
}
