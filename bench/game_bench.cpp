// The game's tick with a 2,000-event programme (a show of about 5.5 hours):
// the steady tick of a question (its seconds to the question screen), and
// the tick's heaviest work, the choice of the next event late in the show,
// which walks the programme from its start.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/log.hpp"
#include "report.hpp"
#include "support/game_world.hpp"
#include "support/programme.hpp"

namespace {

constexpr int kEvents = 2000;

struct BenchGame : gametest::GameWorld {
  int lastQuestion = 0;

  BenchGame() {
    engine::setLogToStdout(false);
    // Cycles of a question, its results and a text, 30 s each; the clock
    // stands 2 s into the last question.
    std::vector<testsupport::ProgrammeEvent> programme;
    const double now = static_cast<double>(loop.deviceEpochSeconds());
    const double first = now - 2 - 30.0 * ((kEvents - 1) / 3);
    for (int i = 0; i < kEvents; ++i) {
      const double t = first + 30.0 * (i / 3);
      if (i % 3 == 0) {
        programme.push_back(testsupport::question(i + 1, t, 15));
        lastQuestion = i + 1;
      } else if (i % 3 == 1) {
        programme.push_back(testsupport::questionResults(i + 1, t + 15, 6));
      } else {
        programme.push_back(testsupport::text(i + 1, t + 21, 5));
      }
    }
    storage.write(engine::BaseDir::Documents, G.EVENTS_FILE_NAME,
                  testsupport::programmeXml(1, first - 10, programme));
    gm->init();
    game::RequestResult r;
    r.result = true;
    r.serverTime = std::to_string(loop.deviceEpochSeconds());
    r.serverDelay = 0;
    json->takeIf("get_server_time")->callback(r);
    r = {};
    r.result = true;
    json->takeIf("compare_xml_version")->callback(r);
    gm->pause();  // the benchmark runs the ticks itself
  }
};

BenchGame& game() {
  static BenchGame g;
  return g;
}

void BM_TickDuringAQuestion(benchmark::State& state) {
  auto& g = game();
  if (g.gm->currentState() != game::GAME_STATE_QUESTION || g.gm->currentEvent()->index != g.lastQuestion) {
    state.SkipWithError("not in the last question");
    return;
  }
  for (auto _ : state) g.gm->update();
  g.router->scene("scenes/questionScreen")->counts.clear();
}
BENCHMARK(BM_TickDuringAQuestion);

void BM_ChoiceOfTheNextEventLateInTheShow(benchmark::State& state) {
  auto& g = game();
  for (auto _ : state) {
    g.gm->changeState(game::GAME_STATE_GET_NEXT_EVENT);
    if (g.router->routes.size() > 1000) g.router->routes.clear();
  }
  if (g.gm->currentEvent()->index != g.lastQuestion) state.SkipWithError("chose another event");
}
BENCHMARK(BM_ChoiceOfTheNextEventLateInTheShow);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_TickDuringAQuestion", "BM_ChoiceOfTheNextEventLateInTheShow"}) {
    const double us = reporter.ns(name) / 1000.0;
    if (us <= 0) continue;
    std::printf("%s with %d events: %.2f us, goal far below 1 ms: %s\n", name, kEvents, us,
                us < 100 ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
