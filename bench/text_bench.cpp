// Text costs that must not grow faster than the text or the picture:
//   BM_LayoutUnbrokenWord/N: one word of N letters without a break, wrapped
//   into a 1000-unit box at size 40 (every line is a cut within the word);
//   BM_LayoutWords/N: N letters of ordinary words, wrapped the same way;
//   BM_RenderHugeGlyphs/S: eleven letters at size S into a 2500 x 25
//   picture (a band above the letters' tops); the time should not grow
//   with S.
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

void BM_RenderHugeGlyphs(benchmark::State& state) {
  engine::text::Style style{"", static_cast<double>(state.range(0)), "left", 2500, 25};
  std::size_t inked = 0;
  for (auto _ : state) {
    auto b = engine::text::render("ABCDEFGHIJK", style, 0xffffffffu, 1.0);
    inked = 0;
    for (std::size_t i = 3; i < b.rgba.size(); i += 4) inked += b.rgba[i] != 0;
  }
  state.counters["inked"] = static_cast<double>(inked);
}
BENCHMARK(BM_RenderHugeGlyphs)->Arg(100)->Arg(2000)->Arg(8000)->Arg(30000)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
