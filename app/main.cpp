// The launcher. Reads the settings file and the display configuration, makes
// the host (engine services, globals, script runner, stub scenes), shows the
// splash and fetches the bootstrap from the bucket ("storage.*" settings),
// verified against the publisher's key ("publisher.publicKey"); the
// bootstrap settles the region, installs the packages and shows the first
// scene. With --debug (or the setting "app.debug") nothing is downloaded:
// bootstrap, modules and screens run from "DebugDocs/" in the app's resources.
//
// The renderer: --renderer, else the setting "display.renderer", else a
// window when a display is there and an offscreen surface otherwise. With
// --screenshots DIR (offscreen: by default "screenshots" in the temporary
// folder) every screen shown is written there as a PNG. Without a window, the
// demo's settings may answer the questions; with "debug.autoPlay" the demo
// signs in through the main menu, visits the high scores and plays
// (demo.hpp).
//
//   launcher [--settings FILE] [--resources DIR] [--data DIR] [--run-for-ms N]
//            [--renderer window|offscreen|headless] [--screenshots DIR] [--debug]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/render.hpp"
#include "game/modules/SceneRouter.hpp"
#include "demo.hpp"
#include "host.hpp"

namespace fs = std::filesystem;

namespace {

struct Args {
  fs::path settings;
  fs::path resources;
  fs::path data;
  long runForMs = -1;
  std::string renderer;
  fs::path screenshots;
  bool debug = false;
};

bool parse(int argc, char** argv, Args& a) {
  struct TextOption {
    const char* flag;
    const char* what;
    std::function<void(const char*)> set;
  };
  const TextOption options[] = {
      {"--settings", "a file", [&](const char* v) { a.settings = v; }},
      {"--resources", "a folder", [&](const char* v) { a.resources = v; }},
      {"--data", "a folder", [&](const char* v) { a.data = v; }},
      {"--renderer", "window, offscreen or headless", [&](const char* v) { a.renderer = v; }},
      {"--screenshots", "a folder", [&](const char* v) { a.screenshots = v; }},
  };
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "launcher: " << k << " needs " << what << "\n";
        return nullptr;
      }
      return argv[++i];
    };
    const TextOption* option = nullptr;
    for (const auto& o : options)
      if (k == o.flag) option = &o;
    if (option) {
      const char* v = value(option->what);
      if (!v) return false;
      option->set(v);
    } else if (k == "--debug") {
      a.debug = true;
    } else if (k == "--run-for-ms") {
      const char* v = value("a number");
      if (!v) return false;
      char* end = nullptr;
      a.runForMs = std::strtol(v, &end, 10);
      if (end == v || *end != '\0' || a.runForMs < 0) {
        std::cerr << "launcher: --run-for-ms needs a whole number of milliseconds, not \"" << v << "\"\n";
        return false;
      }
    } else {
      std::cerr << "launcher: unknown option " << k << "\n"
                << "usage: launcher [--settings FILE] [--resources DIR] [--data DIR] [--run-for-ms N]\n"
                << "                [--renderer window|offscreen|headless] [--screenshots DIR] [--debug]\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) return 2;

  engine::Settings settings;
  if (!args.settings.empty()) {
    std::string error;
    auto loaded = engine::Settings::load(args.settings, &error);
    if (!loaded) {
      std::cerr << "launcher: " << error << "\n";
      return 2;
    }
    settings = std::move(*loaded);
  }
  fs::path resources = args.resources.empty()
                           ? fs::path(settings.getString("app.resources", LAUNCHER_RESOURCES_DIR))
                           : args.resources;
  app::HostOptions options;
  options.roots = args.data.empty() ? engine::StorageRoots::forUser("showgame", resources)
                                    : engine::StorageRoots{resources, args.data / "Documents", args.data / "tmp"};
  options.settings = settings;

  std::string rendererName = !args.renderer.empty() ? args.renderer : settings.getString("display.renderer");
  if (!rendererName.empty()) {
    options.renderer = engine::parseRendererKind(rendererName);
    if (!options.renderer) {
      std::cerr << "launcher: unknown renderer " << rendererName << " (window, offscreen or headless)\n";
      return 2;
    }
  } else {
    options.renderer = engine::windowAvailable() ? engine::RendererKind::Window : engine::RendererKind::Offscreen;
  }
  fs::path screenshots = args.screenshots;
  if (screenshots.empty() && options.renderer == engine::RendererKind::Offscreen)
    screenshots = options.roots.temporary / "screenshots";

  try {
    app::Host host(std::move(options));
    if (args.debug || host.settings().getBool("app.debug", false)) host.useDebugDocs();
    auto& loop = host.loop();
    engine::log(std::string("launcher: renderer ") + engine::rendererKindName(host.renderer().kind()));
    // Whatever watches the screens coming in: the screenshots, the demo's answers and its tour.
    std::vector<std::function<void(const std::string&)>> onShown;
    // A screenshot, named after the screen and a suffix (the screen's own
    // name when the router knows it).
    std::function<void(const std::string&, const std::string&)> screenshot;
    if (!screenshots.empty()) {
      engine::log("launcher: screenshots in " + screenshots.string());
      screenshot = [&host, screenshots, n = 0](const std::string& scene, const std::string& suffix) mutable {
        std::string name = scene;
        auto& G = host.globals();
        bool overlay = host.scenes().getSceneName("overlay") == scene;
        if (G.SceneRouter)
          if (auto path = G.SceneRouter->getSceneName(overlay ? "overlay" : "current")) name = *path;
        for (char& c : name)
          if (c == '/') c = '_';
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%03d-", ++n);
        host.renderer().saveScreenshot(screenshots / (prefix + name + suffix + ".png"));
      };
      onShown.push_back([&screenshot](const std::string& scene) { screenshot(scene, ""); });
    }
    const bool window = host.renderer().kind() == engine::RendererKind::Window;
    // Without a window nobody answers: the demo does, when its settings say how.
    std::unique_ptr<app::AutoAnswerer> answerer;
    if (host.settings().has("demo.autoAnswer") && !window) {
      std::string error;
      if (auto rule = app::parseAutoAnswer(host.settings().getString("demo.autoAnswer"), &error)) {
        answerer = std::make_unique<app::AutoAnswerer>(host, *rule);
        onShown.push_back([&answerer](const std::string& scene) { answerer->onShown(scene); });
        host.scenes().setWillShowObserver(
            [&answerer](engine::Scene&, const engine::SceneEvent& e) { answerer->onWillShow(e); });
        engine::log("launcher: the demo answers the questions itself");
      } else {
        engine::log("launcher: " + error);
      }
    }
    // With debug.autoPlay the demo walks the main menu once it is in: without
    // a window it signs in, visits the high scores (a screenshot once their
    // rows are in) and presses Play; in a window it leaves the sign-in to the
    // person and presses Play once the person has signed in.
    std::unique_ptr<app::MenuTour> tour;
    if (host.settings().getBool("debug.autoPlay", false)) {
      app::MenuTour::Options o;
      o.signIn = !window;
      if (screenshot)
        o.onRows = [&host, &screenshot] { screenshot(host.scenes().getSceneName("current").value_or(""), "-rows"); };
      tour = std::make_unique<app::MenuTour>(host, std::move(o));
      onShown.push_back([&tour](const std::string& scene) { tour->onShown(scene); });
    }
    if (!onShown.empty())
      host.scenes().setShownListener([onShown](const std::string& scene) {
        for (const auto& fn : onShown) fn(scene);
      });
    if (args.runForMs >= 0) loop.after(args.runForMs, [&loop] { loop.quit(); });
    loop.post([&host, &tour] {
      host.runBootstrap();
      if (tour) tour->start();
    });
    loop.run();
  } catch (const std::exception& e) {
    std::cerr << "launcher: uncaught script error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
