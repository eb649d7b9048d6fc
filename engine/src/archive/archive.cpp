// Package archives over libzip.
#include "engine/archive.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

ArchiveLimits ArchiveLimits::fromSettings(const Settings& settings) {
  ArchiveLimits l;
  // Negative settings become 0 before the cast; otherwise -1 would turn into 2^64 - 1, which is no
  // limit at all. With 0 for the entries, only an archive without entries passes.
  l.maxTotalBytes = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, settings.getInt("packages.maxArchiveBytes", static_cast<std::int64_t>(l.maxTotalBytes))));
  l.maxEntries = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, settings.getInt("packages.maxArchiveEntries", static_cast<std::int64_t>(l.maxEntries))));
  return l;
}

namespace {

struct ZipCloser {
  // Discarding closes the archive without writing changes, so leaving writePackage early saves
  // nothing.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;

ZipPtr openArchive(const fs::path& archive, std::string* error) {
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    if (error) *error = std::string("not a readable archive: ") + zip_error_strerror(&e);
    zip_error_fini(&e);
  }
  return ZipPtr(z);
}

ArchiveResult fail(std::string why) { return {false, std::move(why)}; }

// A safe relative name inside one of the folders; `isDir` when it ends in "/".
bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Decides from the name alone, before any path is built from it, and sets `why` on refusal. For
// "img/a/" it sets isDir and checks the segments "img" and "a"; "img//a" fails on the empty
// segment between the slashes, and "img/../a" on its "..".
bool safeName(const std::string& name, const PackageLayout& layout, bool& isDir, std::string& why) {
  if (name.empty()) return why = "an entry without a name", false;
  if (name.front() == '/') return why = "an absolute path: " + name, false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return why = "a backslash or NUL in " + name, false;
  if (name.size() >= 2 && name[1] == ':') return why = "a drive letter in " + name, false;
  isDir = name.back() == '/';
  std::string body = isDir ? name.substr(0, name.size() - 1) : name;
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = body.find('/', start);
    segments.push_back(body.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const auto& s : segments) {
    if (s.empty()) return why = "an empty path segment in " + name, false;
    if (s == "." || s == "..") return why = "a \"" + s + "\" segment in " + name, false;
  }
  // A single segment without a trailing slash must be one of layout.files; anything else must
  // start with one of layout.folders. So "x/a" is refused when x is listed only as a file.
  const bool topFile = segments.size() == 1 && !isDir;
  if (topFile ? !listed(layout.files, segments.front()) : !listed(layout.folders, segments.front()))
    return why = "an entry outside the package's own folders and files: " + name, false;
  return true;
}

struct Entry {
  zip_uint64_t index;
  std::string name;
  bool isDir;
  zip_uint64_t size;
};

}  // namespace

// Unset means that the archive could not be opened; an archive without a comment gives "". The
// bytes are returned as stored, with no charset conversion.
std::optional<std::string> archiveComment(const fs::path& archive) {
  ZipPtr z = openArchive(archive, nullptr);
  if (!z) return std::nullopt;
  int length = 0;
  const char* comment = zip_get_archive_comment(z.get(), &length, ZIP_FL_ENC_RAW);
  return comment ? std::string(comment, static_cast<std::size_t>(length)) : std::string();
}

// Works in three stages: check the headers and the destination, unpack into a staging folder, then
// rename its top-level items into `destination`, where none of them may exist beforehand.
ArchiveResult extractPackage(const fs::path& archive, const fs::path& destination,
                             const PackageLayout& layout, const ArchiveLimits& limits) {
  std::string why;
  ZipPtr z = openArchive(archive, &why);
  if (!z) return fail(why);
  zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count < 0) return fail("cannot count the archive's entries");
  if (static_cast<std::uint64_t>(count) > limits.maxEntries)
    return fail("the archive has " + std::to_string(count) + " entries, more than the limit of " +
                std::to_string(limits.maxEntries));

  // Every entry is checked before anything is written.
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return fail("an unreadable entry header");
    Entry e{i, st.name, false, st.size};
    if (!safeName(e.name, layout, e.isDir, why)) return fail(why);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z.get(), i, 0, &opsys, &attributes) != 0)
      return fail("unreadable attributes of " + e.name);
    if (opsys == ZIP_OPSYS_UNIX) {
      // The high 16 bits hold the Unix mode, for example 0100644 for a plain file. Its type must
      // agree with the trailing slash in the name; a mode of 0 says nothing about the type and is
      // let through.
      mode_t mode = (attributes >> 16) & 0xFFFF;
      if (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) return fail("a link or special file: " + e.name);
      if (mode != 0 && S_ISDIR(mode) != e.isDir) return fail("a folder named like a file: " + e.name);
    }
    if (e.isDir && e.size != 0) return fail("a folder entry with contents: " + e.name);
    // These sizes are only what the headers announce; the unpacking loop counts the real bytes
    // again.
    total += e.size;
    if (total > limits.maxTotalBytes)
      return fail("the archive extracts to more than the limit of " + std::to_string(limits.maxTotalBytes) + " bytes");
    entries.push_back(std::move(e));
  }
  std::vector<std::string> tops = layout.folders;
  tops.insert(tops.end(), layout.files.begin(), layout.files.end());
  for (const auto& f : tops) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as in place. An error
    // other than "not found" gives another type and stops the extraction too.
    if (fs::symlink_status(destination / f, ec).type() != fs::file_type::not_found)
      return fail(f + " of the old package is still in place");
  }

  // Written into a staging folder, moved into place once whole.
  std::error_code ec;
  // Kept inside `destination` so that the final moves are renames rather than copies. For "a.zip"
  // it is ".a.zip.extracting"; what an interrupted run left there is removed first.
  fs::path staging = destination / ("." + archive.filename().string() + ".extracting");
  fs::remove_all(staging, ec);
  if (!fs::create_directories(staging, ec)) return fail("cannot make " + staging.string());
  auto abandon = [&](std::string reason) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return fail(std::move(reason));
  };
  std::uint64_t written = 0;
  std::vector<char> buffer(1 << 16);
  for (const auto& e : entries) {
    fs::path target = staging / e.name;
    if (e.isDir) {
      fs::create_directories(target, ec);
      if (ec) return abandon("cannot make the folder " + e.name);
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    // The staging folder began empty, so a target that exists means that two entries claim the
    // same path.
    if (ec || fs::exists(target, ec)) return abandon("cannot write " + e.name);
    ZipFilePtr in(zip_fopen_index(z.get(), e.index, 0));
    if (!in) return abandon("cannot read " + e.name + ": " + zip_strerror(z.get()));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return abandon("cannot write " + e.name);
    std::uint64_t size = 0;
    while (true) {
      zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
      if (n < 0) return abandon("a damaged entry " + e.name + ": " + zip_file_strerror(in.get()));
      if (n == 0) break;
      size += static_cast<std::uint64_t>(n);
      written += static_cast<std::uint64_t>(n);
      // Tested before the write, so the excess never reaches the disk: with 10 bytes announced, a
      // read that brings size to 11 ends the extraction.
      if (size > e.size || written > limits.maxTotalBytes) return abandon("an entry larger than announced: " + e.name);
      out.write(buffer.data(), n);
      if (!out) return abandon("cannot write " + e.name);
    }
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    out.close();
    if (!out || size != e.size) return abandon("a short entry " + e.name);
  }
  // Each folder and file is moved into place whole.
  for (const auto& f : tops) {
    // An item of the layout that the archive lacks is skipped, so success does not mean that each
    // one arrived.
    if (!fs::exists(staging / f, ec)) continue;
    fs::rename(staging / f, destination / f, ec);
    if (ec) {
      // Undoes the moves made so far. Every item before f was found absent at the start, so what
      // is removed came from this archive.
      for (const auto& g : tops) {
        if (g == f) break;
        std::error_code ignored;
        fs::remove_all(destination / g, ignored);
      }
      return abandon("cannot move " + f + " into place: " + ec.message());
    }
  }
  fs::remove_all(staging, ec);
  return {true, {}};
}

ArchiveResult writePackage(const fs::path& archive, const fs::path& root, const PackageLayout& layout,
                           const std::string& comment) {
  std::error_code ec;
  // ZIP_EXCL refuses an existing file, so the old archive goes first; it stays gone even if a
  // later step fails.
  fs::remove(archive, ec);
  int code = 0;
  ZipPtr z(zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
  if (!z) return fail("cannot create " + archive.string());
  std::vector<fs::path> files;
  for (const auto& f : layout.folders) {
    if (!fs::is_directory(root / f)) return fail("no folder " + (root / f).string());
    files.push_back(root / f);
    for (const auto& e : fs::recursive_directory_iterator(root / f))
      if (e.is_regular_file() || e.is_directory()) files.push_back(e.path());
  }
  for (const auto& f : layout.files) {
    if (!fs::is_regular_file(root / f)) return fail("no file " + (root / f).string());
    files.push_back(root / f);
  }
  // Gives an order that does not depend on the directory listing, with each folder before its
  // contents.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::string name = fs::relative(p, root).generic_string();
    if (fs::is_directory(p)) {
      // libzip appends the slash that marks a folder, which safeName looks for when the package is
      // extracted.
      zip_int64_t index = zip_dir_add(z.get(), name.c_str(), ZIP_FL_ENC_UTF_8);
      if (index < 0) return fail("cannot add " + name);
      zip_file_set_external_attributes(z.get(), static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFDIR | 0755) << 16);
      continue;
    }
    // This only registers the file: libzip reads its contents in zip_close, so it must stay in
    // place until then.
    zip_source_t* source = zip_source_file(z.get(), p.c_str(), 0, -1);
    if (!source) return fail("cannot read " + p.string());
    zip_int64_t index = zip_file_add(z.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A source belongs to the archive only once it is added; until then it must be freed here.
      zip_source_free(source);
      return fail("cannot add " + name);
    }
    zip_file_set_external_attributes(z.get(), static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
  }
  if (zip_set_archive_comment(z.get(), comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0)
    return fail("cannot set the archive's comment");
  // zip_close frees the archive when it succeeds but not when it fails, so the pointer leaves its
  // owner first and is discarded by hand on failure.
  zip_t* raw = z.release();
  if (zip_close(raw) != 0) {
    std::string why = zip_strerror(raw);
    zip_discard(raw);
    return fail("cannot write " + archive.string() + ": " + why);
  }
  return {true, {}};
}

}  // namespace engine
