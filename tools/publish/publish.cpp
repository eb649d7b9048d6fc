// The publisher's steps.
#include "publish.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Globals.hpp"
#include "engine/archive.hpp"
#include "engine/crypto.hpp"
#include "engine/loop.hpp"
#include "engine/signature.hpp"
#include "plugin/deploy.hpp"

namespace publish {

namespace fs = std::filesystem;

namespace {

// An empty result means the file could not be opened. A file with no bytes gives an empty string
// instead, so callers can tell the two apart.
std::optional<std::string> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Always returns false, so a bool function can return the call directly. Functions that return an
// optional put it before a comma and yield std::nullopt after it. A null error pointer just drops
// the message.
bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

std::optional<Manifest> Manifest::load(const fs::path& file, std::string* error) {
  auto text = slurp(file);
  if (!text) return fail(error, "cannot read the manifest " + file.string()), std::nullopt;
  // With exceptions turned off, malformed text parses to a discarded value, which the is_object()
  // test rejects together with arrays and bare strings.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return fail(error, "the manifest is not JSON: " + file.string()), std::nullopt;
  // at() throws on a missing name and get() on a wrong type, so a single catch covers each
  // required part.
  try {
    Manifest m;
    m.fingerprintFile = j.at("fingerprintFile").get<std::string>();
    m.bootstrap = j.at("bootstrap").get<std::string>();
    for (const auto& c : j.at("code")) m.code.emplace_back(c.at("path").get<std::string>(), c.at("file").get<std::string>());
    // The map sorts by region name, so the resources packages are later built in that order, not
    // in the order of the manifest. The code list keeps its manifest order.
    for (const auto& [region, dir] : j.at("resources").items()) m.resources[region] = dir.get<std::string>();
    return m;
  } catch (const std::exception& e) {
    fail(error, std::string("a manifest without its parts: ") + e.what());
    return std::nullopt;
  }
}

// Trailing line ends and spaces are cut because the text is compared with what the scripts carry:
// "abc\r\n" becomes "abc". Leading blanks stay.
std::optional<std::string> readFingerprint(const fs::path& file, std::string* error) {
  auto text = slurp(file);
  if (!text) return fail(error, "cannot read the fingerprint file " + file.string()), std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' ')) text->pop_back();
  return *text;
}

std::optional<std::vector<Artifact>> buildArtifacts(const Manifest& manifest, const std::string& fingerprint,
                                                    const fs::path& workDir, std::string* error) {
  // Every script is checked first.
  std::vector<fs::path> scripts = {manifest.bootstrap};
  for (const auto& [path, file] : manifest.code) scripts.push_back(file);
  for (const auto& [region, dir] : manifest.resources) {
    // Tested first because the directory iterator below throws on a missing folder; this way the
    // caller gets an error text.
    if (!fs::is_directory(dir / "pics")) return fail(error, "no pics/ in " + dir.string()), std::nullopt;
    for (const auto& e : fs::recursive_directory_iterator(dir / "pics"))
      if (e.is_regular_file() && e.path().extension() == SCRIPT_EXT) scripts.push_back(e.path());
  }
  for (const auto& s : scripts) {
    auto bytes = slurp(s);
    if (!bytes) return fail(error, "cannot read " + s.string()), std::nullopt;
    // An empty string means the script passed; otherwise the text is the reason, and one bad
    // script stops the whole build.
    std::string problem = game::Deploy::fingerprintProblem(*bytes, fingerprint);
    if (!problem.empty()) return fail(error, "refused " + s.string() + ": " + problem), std::nullopt;
  }

  std::error_code ec;
  // The code package is made from this folder, so scripts left by an earlier run in the same work
  // folder must go first.
  fs::remove_all(workDir / "stage", ec);
  fs::create_directories(workDir / "stage" / "code", ec);
  if (ec) return fail(error, "cannot make " + (workDir / "stage").string()), std::nullopt;
  std::vector<Artifact> out;
  for (const auto& [region, dir] : manifest.resources) {
    const std::string key = "RESOURCES_" + game::resourcesVersionOf(region) + ".zip";
    auto r = engine::writePackage(workDir / key, dir, game::resourcesLayout(), fingerprint);
    if (!r.ok) return fail(error, key + ": " + r.error), std::nullopt;
    out.push_back({key, workDir / key});
  }
  const fs::path code = workDir / "stage" / "code";
  for (const auto& [path, file] : manifest.code) {
    // A package path may hold subfolders and comes without the extension: "a/b" is staged as
    // code/a/b plus SCRIPT_EXT. If the folder cannot be made, the copy fails and reports it.
    fs::create_directories((code / path).parent_path(), ec);
    fs::copy_file(file, code / (path + SCRIPT_EXT), fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(error, "cannot stage " + file.string()), std::nullopt;
  }
  const std::string codeKey = "CODE_" + std::string(game::kCodeVersion) + ".zip";
  auto r = engine::writePackage(workDir / codeKey, code, game::codeLayout(), fingerprint);
  if (!r.ok) return fail(error, codeKey + ": " + r.error), std::nullopt;
  out.push_back({codeKey, workDir / codeKey});
  // The bootstrap keeps its own file name as key, with no version in it. Being last in the list,
  // it is uploaded only after every package and package signature has been stored.
  const std::string bootKey = manifest.bootstrap.filename().string();
  fs::copy_file(manifest.bootstrap, workDir / bootKey, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(error, "cannot copy " + manifest.bootstrap.string()), std::nullopt;
  out.push_back({bootKey, workDir / bootKey});
  return out;
}

std::optional<std::vector<Artifact>> signArtifacts(const std::vector<Artifact>& artifacts, std::uint64_t publication,
                                                   const engine::Secret& privateKeyHex, std::string* error) {
  std::vector<Artifact> out;
  for (const auto& a : artifacts) {
    auto hash = engine::sha256FileHex(a.file);
    if (!hash) return fail(error, "cannot read " + a.file.string()), std::nullopt;
    // The statement ties together key, content hash and publication number, so a signature does
    // not fit another object, other bytes or another publication.
    auto signature = engine::signStatement({a.key, *hash, publication}, privateKeyHex);
    if (!signature) return fail(error, "the private key is not one"), std::nullopt;
    fs::path sigFile = a.file;
    // Appends to the full name, so "x.zip" becomes "x.zip.sig". This is only the local file; the
    // bucket key comes from signatureKeyFor().
    sigFile += ".sig";
    std::ofstream(sigFile, std::ios::binary) << *signature;
    out.push_back(a);
    out.push_back({engine::signatureKeyFor(a.key), sigFile});
  }
  return out;
}

bool upload(engine::Loop& loop, engine::ObjectStore& store, const engine::Storage& storage,
            const std::vector<Artifact>& artifacts, std::string* error) {
  for (const auto& a : artifacts) {
    // The store reads from the temporary folder.
    const std::string name = "publish-" + a.file.filename().string();
    auto target = storage.pathFor(engine::BaseDir::Temporary, name);
    std::error_code ec;
    if (!target) return fail(error, "no temporary folder");
    fs::create_directories(target->parent_path(), ec);
    fs::copy_file(a.file, *target, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(error, "cannot stage " + a.file.string());
    std::optional<engine::StorageReport> end;
    // The name is relative to the temporary folder and leads to the copy just made at target.
    // Progress reports are ignored; only a final report ends the wait.
    store.putObject(a.key, engine::BaseDir::Temporary, name, [&](const engine::StorageReport& r) {
      if (!r.isProgress()) end = r;
    });
    // Runs the loop until this object is finished, so uploads never overlap. The time limit counts
    // for each object, not the whole set; when it runs out, end stays empty.
    loop.runUntil([&] { return end.has_value(); }, 10 * 60'000);
    // Must come after the wait, since the store reads this copy, and before the checks, so that a
    // failed upload removes it too.
    fs::remove(*target, ec);
    if (!end) return fail(error, "no reply storing " + a.key);
    if (end->isError()) return fail(error, "storing " + a.key + " failed: " + end->error);
  }
  return true;
}

std::optional<std::pair<std::string, engine::Secret>> loadOrMakeKey(const fs::path& file, std::string* error) {
  if (auto text = slurp(file)) {
    std::istringstream in(*text);
    std::string pub, priv;
    if (in >> pub >> priv && engine::fromHex(pub) && engine::fromHex(priv))
      return std::make_pair(pub, engine::Secret(priv));
    // A file that does not parse is refused rather than replaced: a fresh pair would no longer
    // match the public key set in the app.
    return fail(error, "not a key file: " + file.string()), std::nullopt;
  }
  auto made = engine::generateSigningKey();
  if (!made) return fail(error, "cannot make a key"), std::nullopt;
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // The mask applies when the file is created, so the private key is never readable by group or
  // others: 0666 without 077 leaves 0600. It holds for the whole process, hence the restore after
  // the block has closed the file.
  mode_t old = ::umask(077);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << made->publicKeyHex << "\n" << made->privateKeyHex.reveal() << "\n";
  }
  ::umask(old);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
  if (!fs::exists(file)) return fail(error, "cannot write " + file.string()), std::nullopt;
  return std::make_pair(made->publicKeyHex, made->privateKeyHex);
}

}  // namespace publish
