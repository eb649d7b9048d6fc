// Whole-file storage in the three base folders.
#include "engine/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/log.hpp"

namespace fs = std::filesystem;

namespace engine {

// Keeps whole files under three base folders, each file named by a BaseDir and a relative path.
// The file operations first have pathFor turn that pair into a real path and give up when it
// refuses. Operations that change files also turn down the Resource folder. The methods share the
// roots that the constructor stores, and refusals come back as false or an empty optional.
const char* baseDirName(BaseDir dir) {
  switch (dir) {
    case BaseDir::Resource: return "ResourceDirectory";
    case BaseDir::Documents: return "DocumentsDirectory";
    case BaseDir::Temporary: return "TemporaryDirectory";
  }
  return "?";
}

// A variable that is set but empty counts as unset. With HOME=/home/u, no XDG variables and the
// name "app", the folders are /home/u/.local/share/app/Documents and /home/u/.cache/app/tmp.
StorageRoots StorageRoots::forUser(const std::string& appName, fs::path resource) {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  fs::path home = env("HOME").empty() ? fs::temp_directory_path() : fs::path(env("HOME"));
  fs::path data = env("XDG_DATA_HOME").empty() ? home / ".local/share" : fs::path(env("XDG_DATA_HOME"));
  fs::path cache = env("XDG_CACHE_HOME").empty() ? home / ".cache" : fs::path(env("XDG_CACHE_HOME"));
  return {std::move(resource), data / appName / "Documents", cache / appName / "tmp"};
}

// Errors are dropped here, so construction can succeed without the folders; write tries again to
// create the parent folder of its file.
Storage::Storage(StorageRoots roots) : roots_(std::move(roots)) {
  std::error_code ec;
  fs::create_directories(roots_.documents, ec);
  fs::create_directories(roots_.temporary, ec);
}

std::optional<fs::path> Storage::pathFor(BaseDir dir, std::string_view relative) const {
  if (!relative.empty() && relative.front() == '/') return std::nullopt;
  // Refuse any ".." component: the path must stay inside its base folder.
  std::size_t start = 0;
  // Whole components are compared, so "a/../b" is refused while "a..b" passes. The <= lets the
  // loop end normally on a path with a trailing slash, whose last component is empty.
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
    if (relative.substr(start, end - start) == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const fs::path& root = dir == BaseDir::Resource    ? roots_.resource
                         : dir == BaseDir::Documents ? roots_.documents
                                                     : roots_.temporary;
  // An empty path means the base folder itself. That suits list and makeDirectory; write, remove,
  // removeTree and rename refuse it themselves.
  if (relative.empty()) return root;
  std::string full = root.native();
  if (full.empty() || full.back() != '/') full.push_back('/');
  full.append(relative);
  return fs::path(std::move(full));
}

std::optional<std::string> Storage::read(BaseDir dir, std::string_view relative) const {
  auto p = pathFor(dir, relative);
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only a read error on the input counts. An empty file sets failbit on ss, because nothing was
  // inserted, yet it must still return an empty string.
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

bool Storage::write(BaseDir dir, std::string_view relative, std::string_view data) const {
  if (dir == BaseDir::Resource) return false;
  auto p = pathFor(dir, relative);
  if (!p || relative.empty()) return false;
  std::error_code ec;
  fs::create_directories(p->parent_path(), ec);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  // The data goes to a temporary name in the same folder, because rename replaces a file
  // atomically only within one filesystem. Readers then see the old content or the new, not a
  // half-written file.
  fs::path tmp = *p;
  tmp += ".part-" + std::to_string(rng());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log("FILEIO: [" + p->string() + "] Failed to open file for writing");
    return false;
  }
  const char* at = data.data();
  std::size_t left = data.size();
  bool ok = true;
  // write may take fewer bytes than asked, so the loop continues from where the last call stopped.
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data is flushed before the rename, so that the final name is not given to content still
  // waiting to reach the disk. The close below runs even after a failure, to release the
  // descriptor.
  if (::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), p->c_str()) != 0) ok = false;
  // Until the rename succeeds the previous file is untouched, so only the temporary one has to go.
  if (!ok) {
    ::unlink(tmp.c_str());
    log("FILEIO: [" + p->string() + "] Failed to write file");
  }
  return ok;
}

bool Storage::exists(BaseDir dir, std::string_view relative) const {
  auto p = pathFor(dir, relative);
  std::error_code ec;
  return p && fs::exists(*p, ec);
}

bool Storage::remove(BaseDir dir, std::string_view relative) const {
  if (dir == BaseDir::Resource) return false;
  auto p = pathFor(dir, relative);
  if (!p || relative.empty()) return false;
  std::error_code ec;
  // False also when nothing was there to remove; a directory goes only if it is empty.
  return fs::remove(*p, ec);
}

bool Storage::removeTree(BaseDir dir, std::string_view relative) const {
  if (dir == BaseDir::Resource) return false;
  auto p = pathFor(dir, relative);
  if (!p || relative.empty()) return false;
  std::error_code ec;
  // On error remove_all returns the largest uintmax_t, which passes the > 0 test, hence the check
  // of ec. A path that does not exist counts 0 and gives false.
  return fs::remove_all(*p, ec) > 0 && !ec;
}

bool Storage::rename(BaseDir dir, std::string_view from, std::string_view to) const {
  if (dir == BaseDir::Resource) return false;
  auto a = pathFor(dir, from);
  auto b = pathFor(dir, to);
  if (!a || !b || from.empty() || to.empty()) return false;
  std::error_code ec;
  fs::create_directories(b->parent_path(), ec);
  // Both paths lie under the same base folder. An existing file at the target is replaced.
  fs::rename(*a, *b, ec);
  return !ec;
}

bool Storage::makeDirectory(BaseDir dir, std::string_view relative) const {
  if (dir == BaseDir::Resource) return false;
  auto p = pathFor(dir, relative);
  if (!p) return false;
  std::error_code ec;
  fs::create_directories(*p, ec);
  // create_directories returns false for a folder that already exists, so its result is not used;
  // an existing folder is a success.
  return !ec && fs::is_directory(*p, ec);
}

namespace {
FileAttributes::Mode modeOf(const fs::file_status& st) {
  if (fs::is_regular_file(st)) return FileAttributes::Mode::File;
  if (fs::is_directory(st)) return FileAttributes::Mode::Directory;
  return FileAttributes::Mode::Other;
}
}  // namespace

std::optional<std::vector<DirEntry>> Storage::list(BaseDir dir, std::string_view relative) const {
  auto p = pathFor(dir, relative);
  std::error_code ec;
  // A path that is not a directory gives nullopt, while an empty directory gives an empty vector.
  if (!p || !fs::is_directory(*p, ec)) return std::nullopt;
  std::vector<DirEntry> out;
  for (const auto& e : fs::directory_iterator(*p, ec)) {
    out.push_back({e.path().filename().string(), modeOf(e.status())});
  }
  if (ec) return std::nullopt;
  // The filesystem lists entries in no fixed order; sorting by name makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::optional<FileAttributes> Storage::attributes(BaseDir dir, std::string_view relative) const {
  auto p = pathFor(dir, relative);
  if (!p) return std::nullopt;
  struct stat st {};
  // stat follows symbolic links, so the values describe the target, and a dangling link gives
  // nullopt.
  if (::stat(p->c_str(), &st) != 0) return std::nullopt;
  FileAttributes a;
  a.mode = S_ISREG(st.st_mode) ? FileAttributes::Mode::File
           : S_ISDIR(st.st_mode) ? FileAttributes::Mode::Directory
                                 : FileAttributes::Mode::Other;
  a.size = static_cast<std::uint64_t>(st.st_size);
  a.modificationEpochSeconds = st.st_mtime;
  // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
  a.modificationNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  a.fileId = static_cast<std::uint64_t>(st.st_ino);
  return a;
}

}  // namespace engine
