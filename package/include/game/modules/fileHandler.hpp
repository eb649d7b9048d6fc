// The file helpers ("modules/fileHandler"): whole-file operations on a file
// name in one of the base folders (documents or temporary), and the
// first-run marker "FirstRun.txt" of the temporary folder. Every load gives
// an instance; instances keep no state and behave the same. All operations
// are synchronous, never throw and report only through their result and
// their log lines.
//
// Writes are atomic: the text goes to a temporary file that is renamed over
// the target, so a reader never sees half a file. Log lines name the file
// and the size of what was written, never its content: files hold personal
// data (e-mail, phone, friends).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base_dir.hpp"
#include "engine/object.hpp"

namespace game {

inline constexpr const char* FIRST_RUN_FILE = "FirstRun.txt";

// An id that came from outside (a social id, a server id) may name a file
// only when it is a plain token: 1 to 64 characters of letters, digits, '_'
// and '-'. Anything else never becomes a path.
inline bool isPlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

class FileHandlerApi : public engine::Object {
 public:
  // Replaces what the file held with the text (no line break added).
  virtual void writeStringToFile(std::string_view text, const std::string& fileName, engine::BaseDir folder) = 0;
  // An object or an array is written as its JSON encoding; any other value
  // shows the "Error" alert and writes nothing.
  virtual void writeTableToFile(const nlohmann::json& value, const std::string& fileName, engine::BaseDir folder) = 0;
  // The whole text, or nothing when the file cannot be opened.
  virtual std::optional<std::string> readFileToString(const std::string& fileName, engine::BaseDir folder) = 0;
  // The decoded JSON, or nothing when the file is missing or is not JSON.
  virtual std::optional<nlohmann::json> Read_Table_From_File(const std::string& fileName, engine::BaseDir folder) = 0;
  virtual bool checkIfFileExists(const std::string& fileName, engine::BaseDir folder) = 0;
  // The same test, with a log line naming the file and the folder.
  virtual bool DoesFileExist(const std::string& fileName, engine::BaseDir folder) = 0;
  virtual void deleteFile(const std::string& fileName, engine::BaseDir folder) = 0;
  // Renames within the folder, replacing a file of the new name; true on
  // success, nothing otherwise.
  virtual std::optional<bool> RenameFile(const std::string& from, const std::string& to, engine::BaseDir folder) = 0;

  // True when "FirstRun.txt" is absent from the temporary folder.
  virtual bool IS_APP_FIRST_RUN() = 0;
  // While the global IS_APP_FIRST_RUN is true, writes the marker.
  virtual void SET_NOT_FIRST_RUN() = 0;

  // Older helpers on fixed files of the documents folder.
  virtual void initialize(std::string_view text) = 0;           // appends to "facebookData.txt"
  virtual std::string readFiles() = 0;                          // or "First Time"
  virtual void cleanFilesContant() = 0;
  virtual void initializeTokenFile(std::string_view text) = 0;  // appends to "deviceToken.txt"
  virtual std::string readTokenFiles() = 0;                     // or "0"
  virtual void cleanTokenFile() = 0;
};

}  // namespace game
