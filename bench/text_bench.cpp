// Text costs that must not grow faster than the text or the picture:
//   BM_LayoutUnbrokenWord/N: one word of N letters without a break, wrapped
//   into a 1000-unit box at size 40 (every line is a cut within the word);
//   BM_LayoutWords/N: N letters of ordinary words, wrapped the same way.
// Compare the time per letter across N: it should stay about flat.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/text.hpp"

namespace {

void BM_LayoutUnbrokenWord(benchmark::State& state) {
  const std::string word(static_cast<std::size_t>(state.range(0)), 'm');
  engine::text::Style style{"", 40, "left", 1000, 0};
  std::size_t lines = 0;
  for (auto _ : state) lines = engine::text::layout(word, style).lines.size();
  state.counters["lines"] = static_cast<double>(lines);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutUnbrokenWord)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_LayoutWords(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "quaver lyric chorus ";
  engine::text::Style style{"", 40, "left", 1000, 0};
  for (auto _ : state) benchmark::DoNotOptimize(engine::text::layout(text, style));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutWords)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
