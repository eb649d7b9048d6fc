// The display's frame cost and idle cost.
//   BM_SceneFrame: one frame of a full 1080x1920 screen (a full-screen
//   background, pictures with transparency, boxes with outlines, a circle,
//   texts) while a transition turns and scales two of its pictures, drawn by
//   the offscreen renderer (SDL's software renderer);
//   BM_QuestionScreenBusiestSecond: the built question screen (its pictures,
//   furniture and score box, from the launcher's debug documents) in the
//   second after an answer: the time bar sliding, the chosen button in its
//   pressed look and the cross-fade to the next screen running;
//   BM_QuestionScreenBusiestSecondWithoutFadedFastPaths: the same, every
//   faded picture blended with SDL's alpha modulation (the old painter);
//   BM_QuestionScreenPressed: the same screen with the button held (the
//   time bar slides, no transition);
//   BM_SdlFullScreenTexture: SDL alone presenting one full-screen texture on
//   the same kind of target: the floor any frame pays;
//   BM_SceneFrameWithout/<what>: the scene frame with one of the painter's
//   savings turned off (or all three), to show what each gives.
// The repetitions run interleaved (the machine may be shared); the ratios
// to the floor are printed as medians of rounds, with their spread. Then a still screen in a window (SDL's dummy video
// driver when there is no display), once its first frame is drawn, runs on
// the real loop for 10 s (--still-seconds=N to change) and the CPU it used
// is measured with getrusage: the goal is under 1% of one core.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
#include "painter.hpp"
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

// The scene with its two transitions running.
struct MovingScene : Fixture {
  Scene scene{*display.stage()};
  MovingScene() {
    TransitionParams spin;
    spin.rotation = 360;
    spin.time = 600;
    spin.iterations = 0;
    transitions.to(scene.spinner, spin);
    TransitionParams beat;
    beat.xScale = beat.yScale = 0.8;
    beat.time = 400;
    beat.iterations = 0;
    beat.transition = easing::outElastic;
    transitions.to(scene.shape, beat);
  }
};

void BM_SceneFrame(benchmark::State& state) {
  MovingScene f;
  RendererOptions o;
  o.width = kW;
  o.height = kH;
  auto renderer = makeRenderer(RendererKind::Offscreen, f.loop, f.display, nullptr, o);
  renderer->drawNow();  // textures made once, outside the timing
  for (auto _ : state) {
    f.loop.advance(16);
    renderer->drawNow();
  }
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

// The same frame through a painter with some of its savings off, on the
// offscreen renderer's kind of target.
void BM_SceneFrameWithout(benchmark::State& state, detail::Painter::Options options) {
  MovingScene f;
  f.display.setWindowSize(kW, kH);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  {
    detail::Painter painter(r, options);
    painter.paint(f.display);
    SDL_RenderFlush(r);
    for (auto _ : state) {
      f.loop.advance(16);
      painter.paint(f.display);
      SDL_RenderFlush(r);
    }
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
detail::Painter::Options without(bool clear, bool fills, bool turned) {
  detail::Painter::Options o;
  o.skipCoveredClear = !clear;
  o.writeOpaqueFills = !fills;
  o.resampleTurned = !turned;
  return o;
}
BENCHMARK_CAPTURE(BM_SceneFrameWithout, coveredClearSkipped, without(true, false, false))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrameWithout, opaqueFillsWritten, without(false, true, false))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrameWithout, turnedResampled, without(false, false, true))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrameWithout, allThree, without(true, true, true))->Unit(benchmark::kMillisecond);

// The question screen on the launcher's host, offscreen at the canvas's size.
struct QuestionHost {
  testsupport::TempDir dir;
  std::unique_ptr<app::Host> host;
  game::EventPtr event = testsupport::fourAnswerQuestion();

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

// Answers again each time the cross-fade is over; draw() draws one frame.
template <typename Draw>
void busiestSecond(benchmark::State& state, QuestionHost& q, Draw draw) {
  constexpr int kFramesPerAnswer = 500 / 16;  // the cross-fade's frames
  int frame = 0;
  q.answerOnce();
  draw();
  for (auto _ : state) {
    if (frame++ == kFramesPerAnswer) {
      state.PauseTiming();
      frame = 1;
      q.loop().advance(1000);
      q.answerOnce();
      state.ResumeTiming();
    }
    q.loop().advance(16);
    draw();
  }
}

void BM_QuestionScreenBusiestSecond(benchmark::State& state) {
  QuestionHost q;
  busiestSecond(state, q, [&q] { q.host->renderer().drawNow(); });
}
BENCHMARK(BM_QuestionScreenBusiestSecond)->Unit(benchmark::kMillisecond);

// The same through a painter that blends every faded picture with SDL's own
// alpha modulation, on the offscreen renderer's kind of target.
void BM_QuestionScreenBusiestSecondWithoutFadedFastPaths(benchmark::State& state) {
  QuestionHost q;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  {
    detail::Painter::Options o;
    o.opaqueWithoutAlpha = o.prefadeSeeThrough = false;
    detail::Painter painter(r, o);
    busiestSecond(state, q, [&] {
      painter.paint(q.host->display());
      SDL_RenderFlush(r);
    });
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_QuestionScreenBusiestSecondWithoutFadedFastPaths)->Unit(benchmark::kMillisecond);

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

// The median over rounds of a's time over b's, with the spread.
void printRatio(const benchsupport::RatioReporter& rep, const char* label, const std::string& a, const std::string& b,
                double goal) {
  auto ia = rep.samples.find(a), ib = rep.samples.find(b);
  if (ia == rep.samples.end() || ib == rep.samples.end()) return;
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(ia->second.size(), ib->second.size()); ++i) r.push_back(ia->second[i] / ib->second[i]);
  std::sort(r.begin(), r.end());
  std::printf("%s / one full-screen texture: %.2f (min %.2f, max %.2f over %zu rounds; %.2f ms / %.2f ms)", label,
              r[r.size() / 2], r.front(), r.back(), r.size(), rep.medianNs(a) / 1e6, rep.medianNs(b) / 1e6);
  if (goal > 0) std::printf("; goal <= %.2f: %s", goal, r[r.size() / 2] <= goal ? "met" : "NOT met");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int stillSeconds = 10;
  std::vector<char*> args;
  bool repetitions = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--still-seconds=", 16) == 0) {
      stillSeconds = std::atoi(argv[i] + 16);
      continue;
    }
    repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    args.push_back(argv[i]);
  }
  // Rounds of every benchmark in a shuffled order: on a shared machine a
  // ratio of neighbours means more than two far-apart figures.
  std::string reps = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true",
              minTime = "--benchmark_min_time=0.2";
  if (!repetitions) args.insert(args.begin() + 1, {reps.data(), interleave.data(), minTime.data()});
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string floor = "BM_SdlFullScreenTexture";
  printRatio(reporter, "scene frame", "BM_SceneFrame", floor, 1.6);
  printRatio(reporter, "  without the covered clear skipped", "BM_SceneFrameWithout/coveredClearSkipped", floor, 0);
  printRatio(reporter, "  without opaque fills and picture rows written", "BM_SceneFrameWithout/opaqueFillsWritten", floor, 0);
  printRatio(reporter, "  without turned pictures resampled", "BM_SceneFrameWithout/turnedResampled", floor, 0);
  printRatio(reporter, "  without all three (the old painter)", "BM_SceneFrameWithout/allThree", floor, 0);
  printRatio(reporter, "question screen's busiest second", "BM_QuestionScreenBusiestSecond", floor, 1.6);
  printRatio(reporter, "  without faded pictures' fast paths", "BM_QuestionScreenBusiestSecondWithoutFadedFastPaths", floor, 0);
  printRatio(reporter, "  question screen, a button held, no transition", "BM_QuestionScreenPressed", floor, 0);
  if (stillSeconds > 0) stillScreen(stillSeconds);
  benchmark::Shutdown();
  return 0;
}
