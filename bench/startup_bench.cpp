// The start-up's costs against the local bucket on loopback:
// - a 20 MB resources package fetched with its signature, verified and
//   extracted, against `curl -o` and `unzip -q` of the same object (through
//   a presigned address), in one run, as a ratio (goal <= 1.2);
// - a launch to the main menu with current packages, headless, less the
//   start's fixed wait of 1000 ms (goal <= 300 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "devserver/devserver.hpp"
#include "engine/archive.hpp"
#include "engine/crypto.hpp"
#include "engine/http.hpp"
#include "engine/loop.hpp"
#include "engine/objectstore.hpp"
#include "engine/signature.hpp"
#include "engine/sigv4.hpp"
#include "engine/verified_fetch.hpp"
#include "game/modules/SceneRouter.hpp"
#include "host.hpp"
#include "publish.hpp"
#include "report.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kAccessKey = "AKIDBENCHSTARTUP0001";
const std::string kSecret = "bench-secret-made-for-this-run-0123456789";

// Shared set-up of the benchmarks: a bucket folder on disk, a server that serves it, and one key
// pair. publishObject signs with the private half and settings() hands clients the public half, so
// what is published here verifies there.
struct Stack {
  fs::path dir;
  std::unique_ptr<devserver::DevServer> server;
  engine::SigningKeyPair keys;

  Stack() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/showgame-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "bucket");
    // The keys must exist before publishObject runs, as it signs with them.
    keys = *engine::generateSigningKey();
    // 20 MB of pictures that do not compress, as PNG files do not.
    fs::path stage = dir / "stage";
    // The fixed seed gives the same bytes in every run. 40 files of 512 KiB make 20,971,520 bytes.
    std::mt19937_64 random(7);
    for (int i = 0; i < 40; ++i) {
      std::string bytes(512 * 1024, '\0');
      for (auto& c : bytes) c = static_cast<char>(random());
      // i % 8 puts five files in each of eight folders: screen0 gets p0, p8, p16, p24 and p32.
      fs::create_directories(stage / "pics" / ("screen" + std::to_string(i % 8)));
      std::ofstream(stage / "pics" / ("screen" + std::to_string(i % 8)) / ("p" + std::to_string(i) + ".png"),
                    std::ios::binary)
          << bytes;
    }
    publishObject("RESOURCES_IL_v0.2.zip", stage);
    devserver::Options o;
    o.bucket.dir = (dir / "bucket").string();
    o.bucket.name = "show-bucket";
    o.bucket.accessKeyId = kAccessKey;
    o.bucket.secretAccessKey = engine::Secret(kSecret);
    server = std::make_unique<devserver::DevServer>(o);
    server->start();
  }
  ~Stack() {
    // The server goes before the folder it serves. The error_code form keeps a failed removal from
    // throwing out of the destructor.
    server.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void publishObject(const std::string& key, const fs::path& stage) {
    engine::writePackage(dir / "bucket" / key, stage, {{"pics"}, {}}, "bench");
    // The statement holds the hash of the finished archive, so the archive is written first. The
    // signature lies beside it under the same key plus ".sig".
    std::ofstream(dir / "bucket" / (key + ".sig"), std::ios::binary)
        << *engine::signStatement({key, *engine::sha256FileHex(dir / "bucket" / key), 1}, keys.privateKeyHex);
  }
  engine::Settings settings() const {
    engine::Settings s;
    const std::string local = "http://localhost:" + std::to_string(server->port());
    s.set("storage.endpoint", local);
    s.set("storage.globalEndpoint", local);
    s.set("storage.bucket", "show-bucket");
    s.set("storage.accessKeyId", kAccessKey);
    s.set("storage.secretAccessKey", kSecret);
    s.set("geo.url", server->baseUrl());
    s.set("publisher.publicKey", keys.publicKeyHex);
    s.set("regions.IL.hostName", server->baseUrl());
    s.set("display.renderer", "headless");
    return s;
  }
  // Built on the first call and kept until exit, so the package is made once and both download
  // benchmarks read the same object.
  static Stack& get() {
    static Stack s;
    return s;
  }
};

void BM_FetchVerifyExtract(benchmark::State& state) {
  Stack& stack = Stack::get();
  fs::path out = stack.dir / "ours";
  engine::Loop loop;
  engine::Storage storage({out, out / "docs", out / "tmp"});
  fs::create_directories(out / "docs");
  auto settings = stack.settings();
  auto http = engine::makeCurlHttp(loop, storage, engine::HttpOptions::fromSettings(settings));
  engine::ObjectStore store(loop, *http, storage, engine::ObjectStoreSettings::fromSettings(settings));
  engine::VerifiedFetch fetch(store, storage, engine::VerifiedFetchSettings::fromSettings(settings));
  for (auto _ : state) {
    std::error_code ec;
    // extractPackage needs a destination without the layout's folders, so the last pass's pictures
    // go first.
    fs::remove_all(out / "docs" / "pics", ec);
    fs::remove(out / "docs" / engine::kPublicationsFile, ec);
    bool done = false, ok = false;
    // Reports of other kinds leave both flags alone. Only Verified or Failed ends the wait, and
    // only Verified sets ok.
    fetch.fetch("RESOURCES_IL_v0.2.zip", "RESOURCES_IL_v0.2.zip", [&](const engine::FetchReport& r) {
      if (r.kind == engine::FetchReport::Kind::Verified) ok = true;
      if (r.kind == engine::FetchReport::Kind::Verified || r.kind == engine::FetchReport::Kind::Failed) done = true;
    });
    // If 120 s pass without a final report, ok is still false and the check below ends the
    // benchmark with an error.
    loop.runUntil([&] { return done; }, 120'000);
    auto r = engine::extractPackage(out / "docs" / "RESOURCES_IL_v0.2.zip", out / "docs", {{"pics"}, {}}, {});
    // SkipWithError does not leave the function: the rest of this pass still runs, then the loop
    // stops.
    if (!ok || !r.ok) state.SkipWithError("fetch or extraction failed");
    fs::remove(out / "docs" / "RESOURCES_IL_v0.2.zip", ec);
  }
}
// Wall time is used because the curl and unzip side works in child processes, whose CPU time is
// not counted here. MinTime becomes part of the reported name, which main looks up, so change both
// together.
BENCHMARK(BM_FetchVerifyExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlAndUnzip(benchmark::State& state) {
  Stack& stack = Stack::get();
  fs::path out = stack.dir / "theirs";
  fs::create_directories(out);
  for (auto _ : state) {
    state.PauseTiming();
    // Signed anew in each pass, outside the timing, so the 600 s life of the address cannot run
    // out during a long run.
    engine::sigv4::Request request;
    request.path = "/show-bucket/RESOURCES_IL_v0.2.zip";
    request.payloadHash = engine::sigv4::kUnsignedPayload;
    // The signature covers the Host header, so this must equal the host and port curl takes from
    // the address.
    request.headers = {{"Host", "127.0.0.1:" + std::to_string(stack.server->port())}};
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    engine::sigv4::presign(request, {kAccessKey, engine::Secret(kSecret), ""}, {"eu-west-2", "s3"}, now, 600);
    std::string url = stack.server->baseUrl() + engine::sigv4::uriEncode(request.path, true) + "?" +
                      engine::sigv4::canonicalQuery(request.query);
    std::error_code ec;
    fs::remove_all(out / "pics", ec);
    state.ResumeTiming();
    // The single quotes keep the shell from splitting the address at each "&". With -f an HTTP
    // error makes curl fail, so unzip is not started; unzip's -o overwrites without asking.
    std::string command = "curl -s -f -o " + (out / "p.zip").string() + " '" + url + "' && unzip -q -o " +
                          (out / "p.zip").string() + " -d " + out.string();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench: failed: %s\n", command.c_str());
      state.SkipWithError("curl or unzip failed");
    }
  }
}
BENCHMARK(BM_CurlAndUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The build's own packages, installed once; each launch finds them current.
void BM_LaunchToMainMenu(benchmark::State& state) {
  Stack& stack = Stack::get();
  // Runs once, however often the library calls this function. Each step needs the result of the
  // one before, so the first failure falls through to an empty signedSet and its message is
  // printed.
  static bool published = [&] {
    std::string error;
    auto manifest = publish::Manifest::load(PUBLISH_MANIFEST, &error);
    auto fingerprint = manifest ? publish::readFingerprint(manifest->fingerprintFile, &error) : std::nullopt;
    auto built = fingerprint ? publish::buildArtifacts(*manifest, *fingerprint, stack.dir / "work", &error)
                             : std::nullopt;
    auto signedSet =
        built ? publish::signArtifacts(*built, 2, engine::Secret(stack.keys.privateKeyHex.reveal()), &error)
              : std::nullopt;
    if (!signedSet) std::fprintf(stderr, "bench: %s\n", error.c_str());
    for (const auto& a : signedSet.value_or(std::vector<publish::Artifact>{}))
      fs::copy_file(a.file, stack.dir / "bucket" / a.key, fs::copy_options::overwrite_existing);
    return signedSet.has_value();
  }();
  if (!published) return state.SkipWithError("cannot publish the build's packages");
  fs::path app = stack.dir / "app";
  // Returns the seconds from building the host to the main menu, or about 60 if the menu never
  // shows. The host is destroyed after the clock is read, so closing down is not counted.
  auto launch = [&]() -> double {
    app::HostOptions o;
    // The same app folder serves every launch, which is how later ones find the packages
    // installed.
    o.roots = {APP_RESOURCES_DIR, app / "Documents", app / "tmp"};
    o.settings = stack.settings();
    auto t0 = std::chrono::steady_clock::now();
    app::Host host(std::move(o));
    host.runBootstrap();
    auto& G = host.globals();
    host.loop().runUntil(
        [&] { return G.SceneRouter && G.SceneRouter->getSceneName("current") == "scenes/newMainMenu"; }, 60'000, 1);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
    return elapsed.count();
  };
  launch();  // installs the packages
  for (auto _ : state) {
    // A launch of 1.27 s is recorded as 0.27 s and reported as 270 ms.
    double seconds = launch() - 1.0;  // the start's fixed wait before the modules
    state.SetIterationTime(seconds);
  }
}
// The iteration count and manual timing are part of the name main looks up.
BENCHMARK(BM_LaunchToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("fetch+verify+extract vs curl+unzip", "BM_FetchVerifyExtract/min_time:3.000/real_time",
                      "BM_CurlAndUnzip/min_time:3.000/real_time", 1.2);
  // Nanoseconds to milliseconds. A figure of zero or less prints no launch line.
  double launch = reporter.ns("BM_LaunchToMainMenu/iterations:5/manual_time") / 1e6;
  if (launch > 0) std::printf("launch to main menu, less the fixed wait: %.1f ms, goal <= 300 ms: %s\n", launch,
                              launch <= 300 ? "met" : "NOT met");
  benchmark::Shutdown();
  // A missed goal is only printed; the exit code stays 0.
  return 0;
}
