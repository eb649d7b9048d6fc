// Parsing a programme of 2,000 events with parseXML against a bare pugixml
// load of the same file, in one run; prints the ratio of the two (the goal
// is at most 1.3).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "EventsManager.hpp"
#include "engine/log.hpp"
#include "engine/xml.hpp"

namespace {

constexpr int kEvents = 2000;

// A programme in the server's form: questions with four answers, their
// results, polls with their results, texts and pictures, options interleaved.
std::string programme() {
  std::string x = R"(<?xml version="1.0" encoding="utf-8"?>)"
                  "\n<root><Game Id=\"1\" XmlVersion=\"3\" Name=\"Bench\" GameType=\"1\" StartTime=\"1700000000\""
                  " EndTime=\"1700100000\">\n"
                  "<GameOptions GameProperty=\"banner_up_image\" PropertyValue=\"http://h/up.png\"/>\n";
  long t = 1700000000;
  for (int i = 1; i <= kEvents; ++i, t += 30) {
    std::string head = "<Event EventId=\"" + std::to_string(i) + "\" StartTime=\"" + std::to_string(t) +
                       "\" Duration=\"20\" ";
    auto opt = [](std::string_view n, std::string_view v, std::string_view id = {}) {
      std::string o = "  <EventOptions EventOption=\"";
      o.append(n).append("\" EventValue=\"").append(v).append("\"");
      if (!id.empty()) o.append(" EventOptionId=\"").append(id).append("\"");
      return o.append("/>\n");
    };
    switch (i % 5) {
      case 1:
      case 3: {
        x += head + "Category=\"" + (i % 5 == 1 ? "1" : "5") + "\" Type=\"1\">\n";
        x += opt("question number", std::to_string(i)) + opt("question", "Question number " + std::to_string(i));
        for (int k = 1; k <= 4; ++k)
          x += opt("answer" + std::to_string(k), "Answer &amp; text " + std::to_string(k),
                   std::string("0").append(std::to_string(i * 10 + k)));
        x += opt("right answer", "2") + opt("score", "100") + "</Event>\n";
        break;
      }
      case 2:
        x += head + "Category=\"3\" Type=\"4\"/>\n";
        break;
      case 4:
        x += head + "Category=\"3\" Type=\"7\">\n" + opt("poll event id", std::to_string(i - 1)) + "</Event>\n";
        break;
      default:
        x += head + "Category=\"2\" Type=\"1\">\n" + opt("text message", "A message between events") +
             "</Event>\n<GameOptions GameProperty=\"codi\" PropertyValue=\"x\"/>\n";
        break;
    }
  }
  return x + "</Game></root>\n";
}

struct Files {
  std::filesystem::path dir;
  std::optional<engine::Storage> storage;
  Files() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bench-parse-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    storage.emplace(engine::StorageRoots{dir / "res", dir / "docs", dir / "tmp"});
    storage->write(engine::BaseDir::Documents, "events.xml", programme());
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files& files() {
  static Files f;
  return f;
}

void BM_BarePugixmlLoad(benchmark::State& state) {
  const std::string path = (files().dir / "docs/events.xml").string();
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(path.c_str());
    if (!r) state.SkipWithError(r.description());
  }
}
BENCHMARK(BM_BarePugixmlLoad)->Unit(benchmark::kMillisecond);

void BM_ParseXML(benchmark::State& state) {
  game::EventsManager em({&*files().storage, engine::BaseDir::Documents, "events.xml"},
                         {[] { return std::int64_t{0}; }, [] { return 0.0; }, [](int) { return 1.0; }});
  for (auto _ : state) {
    bool ok = em.parseXML().hasEvents;
    if (!ok || em.getNumEvents() != kEvents) state.SkipWithError("parse failed");
  }
}
BENCHMARK(BM_ParseXML)->Unit(benchmark::kMillisecond);

// For reading the ratio: the load plus a walk over the tree that reads the
// attributes parseXML reads, without building records.
void BM_LoadAndWalk(benchmark::State& state) {
  static constexpr std::string_view kEvent[] = {"EventId", "StartTime", "Duration", "Category", "Type"};
  static constexpr std::string_view kOption[] = {"EventOption", "EventValue", "EventOptionId"};
  for (auto _ : state) {
    auto doc = engine::XmlDocument::load(*files().storage, engine::BaseDir::Documents, "events.xml");
    std::size_t n = 0;
    for (engine::XmlNode e : doc->child("root").child("Game").children("Event")) {
      std::optional<std::string_view> a[std::size(kEvent)], o[std::size(kOption)];
      e.attributeViews(kEvent, a);
      for (engine::XmlNode opt : e.children("EventOptions")) {
        opt.attributeViews(kOption, o);
        n += o[1] ? o[1]->size() : 0;
      }
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_LoadAndWalk)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratio: the median when
// the run has repetitions, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
        ns[r.run_name.function_name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the heap: otherwise glibc hands the megabytes of
  // each document back to the kernel between iterations, and both sides
  // measure page faults of whichever heap layout they happen to get.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The parse logs a line per option of some events; the console is not what is measured.
  engine::setLogToStdout(false);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto bare = reporter.ns.find("BM_BarePugixmlLoad");
  auto parse = reporter.ns.find("BM_ParseXML");
  auto walk = reporter.ns.find("BM_LoadAndWalk");
  if (bare != reporter.ns.end() && parse != reporter.ns.end() && bare->second > 0)
    std::printf("parseXML / bare pugixml load (%d events): %.2f (goal <= 1.3)\n", kEvents,
                parse->second / bare->second);
  if (bare != reporter.ns.end() && walk != reporter.ns.end() && bare->second > 0)
    std::printf("load and walk / bare pugixml load: %.2f\n", walk->second / bare->second);
  return 0;
}
