// File storage with the platform's three base folders: the app's read-only
// resources, the documents folder and the temporary folder. Files are read
// and written whole; a write goes to a temporary file that is renamed over
// the target, so a reader never sees half a file. Relative paths that would
// leave their base folder (absolute paths, "..") are refused.
//
// Layer: storage. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base_dir.hpp"

namespace engine {

const char* baseDirName(BaseDir dir);

struct StorageRoots {
  std::filesystem::path resource;
  std::filesystem::path documents;
  std::filesystem::path temporary;

  // Per-user roots: documents under $XDG_DATA_HOME/<app>, temporary under
  // $XDG_CACHE_HOME/<app> (the usual defaults when unset).
  static StorageRoots forUser(const std::string& appName, std::filesystem::path resource);
};

struct FileAttributes {
  enum class Mode { File, Directory, Other } mode = Mode::File;
  std::uint64_t size = 0;
  std::int64_t modificationEpochSeconds = 0;
  // What tells one version of a file from the next, even within a second:
  // the modification time in nanoseconds and the file's identity (inode).
  std::int64_t modificationNs = 0;
  std::uint64_t fileId = 0;
};

struct DirEntry {
  std::string name;
  FileAttributes::Mode mode = FileAttributes::Mode::File;
};

class Storage {
 public:
  explicit Storage(StorageRoots roots);

  const StorageRoots& roots() const { return roots_; }
  // The absolute path of a relative one, or nothing when it would leave the
  // base folder.
  std::optional<std::filesystem::path> pathFor(BaseDir dir, std::string_view relative) const;

  std::optional<std::string> read(BaseDir dir, std::string_view relative) const;
  // False for the read-only resources folder and on any failure. Missing
  // parent folders are made.
  bool write(BaseDir dir, std::string_view relative, std::string_view data) const;
  bool exists(BaseDir dir, std::string_view relative) const;
  bool remove(BaseDir dir, std::string_view relative) const;
  // Removes a folder with everything in it.
  bool removeTree(BaseDir dir, std::string_view relative) const;
  bool rename(BaseDir dir, std::string_view from, std::string_view to) const;
  bool makeDirectory(BaseDir dir, std::string_view relative) const;
  // Entries of a folder, sorted by name; nothing when it is not a folder.
  std::optional<std::vector<DirEntry>> list(BaseDir dir, std::string_view relative) const;
  std::optional<FileAttributes> attributes(BaseDir dir, std::string_view relative) const;

 private:
  StorageRoots roots_;
};

}  // namespace engine
