// Package archives: zip files whose entries all lie in a package's own
// folders (or are its own files at the top), with a text in the archive's
// comment (the script ABI fingerprint the package was built with).
//
// Extraction is all or nothing. Every entry is checked before anything is
// written: an absolute path, a ".." or "." segment, an empty segment, a
// backslash, a link or any other entry that is neither a file nor a folder,
// an entry outside the given folders, and archives over the entry-count or
// total-size limits are refused. Entries are then written into a staging
// folder beside the destination (sizes checked again while writing, since
// headers can lie, and every entry's CRC checked), and only when all of them
// have been written whole are the package's folders moved into place. A
// refused or failed archive leaves nothing behind.
//
// Layer: storage. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings.hpp"

namespace engine {

struct ArchiveLimits {
  std::uint64_t maxTotalBytes = 512ull * 1024 * 1024;  // of all entries, extracted
  std::uint64_t maxEntries = 20'000;

  // "packages.maxArchiveBytes" and "packages.maxArchiveEntries".
  static ArchiveLimits fromSettings(const Settings& settings);
};

// What a package holds at the top of its destination.
struct PackageLayout {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

struct ArchiveResult {
  bool ok = false;
  std::string error;  // what was refused or failed
};

// The archive's comment; nothing when the file is not a readable zip archive.
std::optional<std::string> archiveComment(const std::filesystem::path& archive);

// Extracts the archive into `destination`, where none of the layout's
// folders and files may exist yet (the caller removes the old ones first).
ArchiveResult extractPackage(const std::filesystem::path& archive, const std::filesystem::path& destination,
                             const PackageLayout& layout, const ArchiveLimits& limits);

// Writes an archive of the layout's folders and files of `root` (every file
// below the folders, in name order) with the comment.
ArchiveResult writePackage(const std::filesystem::path& archive, const std::filesystem::path& root,
                           const PackageLayout& layout, const std::string& comment);

}  // namespace engine
