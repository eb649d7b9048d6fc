// The script runner against a bare dlopen + dlsym + call of the same file:
// runScript of an unchanged module (the cached image) and of a changed file
// (a fresh load each time, its fingerprint read from the file first).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/script.hpp"
#include "host.hpp"
#include "plugin/elf.hpp"
#include "report.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kModule = fs::path(DEBUG_DOCS_DIR) / "modules/SceneRouter.so";

struct BenchHost {
  fs::path dir = fs::temp_directory_path() / ("bench-deploy-" + std::to_string(::getpid()));
  std::unique_ptr<app::Host> host;
  BenchHost() {
    fs::create_directories(dir / "docs/modules");
    fs::copy_file(kModule, dir / "docs/modules/m.so", fs::copy_options::overwrite_existing);
    app::HostOptions o;
    o.roots = {dir / "res", dir / "docs", dir / "tmp"};
    host = std::make_unique<app::Host>(std::move(o));
  }
  ~BenchHost() {
    host.reset();
    fs::remove_all(dir);
  }
};

BenchHost& benchHost() {
  static BenchHost h;
  return h;
}

void BM_RunScriptUnchanged(benchmark::State& state) {
  auto& G = benchHost().host->globals();
  for (auto _ : state) benchmark::DoNotOptimize(G.deploy->runScript("modules/m.so", engine::BaseDir::Documents));
}
BENCHMARK(BM_RunScriptUnchanged);

void BM_BareDlopen(benchmark::State& state) {
  auto& G = benchHost().host->globals();
  std::string path = (benchHost().dir / "docs/modules/m.so").string();
  for (auto _ : state) {
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto fn = reinterpret_cast<ScriptMainFn>(::dlsym(h, kScriptMainSymbol));
    std::shared_ptr<engine::Object> out;
    fn(G, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BareDlopen);

void BM_RunScriptChanged(benchmark::State& state) {
  auto& G = benchHost().host->globals();
  std::string path = (benchHost().dir / "docs/modules/m.so").string();
  for (auto _ : state) {
    state.PauseTiming();
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // a new modification time: a changed file
    state.ResumeTiming();
    benchmark::DoNotOptimize(G.deploy->runScript("modules/m.so", engine::BaseDir::Documents));
  }
}
// Every load stays mapped for good, so the count is kept small.
BENCHMARK(BM_RunScriptChanged)->Iterations(200);

// The check that every new or changed file goes through before it is loaded:
// finding the fingerprint's section in the file's bytes.
void BM_FindFingerprint(benchmark::State& state) {
  std::ifstream in(kModule, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (auto _ : state) benchmark::DoNotOptimize(game::findElfSection(bytes, kScriptAbiSection));
}
BENCHMARK(BM_FindFingerprint);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("runScript unchanged / bare dlopen", "BM_RunScriptUnchanged", "BM_BareDlopen", 1.5);
  reporter.printRatio("runScript changed / bare dlopen", "BM_RunScriptChanged/iterations:200", "BM_BareDlopen", 1e9);
  benchmark::Shutdown();
  return 0;
}
