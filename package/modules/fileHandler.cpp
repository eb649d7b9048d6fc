// The file helpers: whole files through the engine's storage (atomic
// writes), with the log lines the app has always printed, except that a
// written text is never logged: its size is.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"
#include "engine/storage.hpp"
#include "engine/ui.hpp"
#include "game/globals.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/script.hpp"

namespace {

namespace fs = std::filesystem;
using engine::BaseDir;

constexpr const char* kFirstRunText = "FIRST RUN!";
constexpr const char* kFacebookDataFile = "facebookData.txt";
constexpr const char* kDeviceTokenFile = "deviceToken.txt";

// Both references must outlive the handler. The flag is read through its reference at each use, so
// a later change of the global is seen.
struct FileHandlerDeps {
  engine::Storage& storage;
  engine::NativeUi* ui;           // the alert of a value that is not a table
  const bool& isAppFirstRun;      // the global IS_APP_FIRST_RUN
};

// Reads go through opens and readWhole before the storage is asked, and writes go to the storage
// directly. Nothing is cached and no file stays open between calls.
class FileHandler final : public game::FileHandlerApi {
 public:
  explicit FileHandler(FileHandlerDeps deps) : deps_(deps) {}

  void writeStringToFile(std::string_view text, const std::string& fileName, BaseDir folder) override {
    engine::log("Writing String (" + std::to_string(text.size()) + " bytes) to " + fileName);
    // Checked ahead of the write so that a name that forms no path gets its own log line instead
    // of the general one below.
    if (!deps_.storage.pathFor(folder, fileName)) {
      engine::log("File error: " + fileName + ": no such path");
      return;
    }
    if (!deps_.storage.write(folder, fileName, text)) engine::log("File error: " + fileName + ": cannot be written");
  }

  void writeTableToFile(const nlohmann::json& value, const std::string& fileName, BaseDir folder) override {
    // A null, number, string or boolean stops here and leaves the file untouched. Without a ui it
    // does so silently.
    if (!value.is_object() && !value.is_array()) {
      if (deps_.ui) deps_.ui->showAlert("Error", "something went wrong. fileHandler (line 106)", {"OK"});
      return;
    }
    // The indent of -1 puts everything on one line. The replace handler substitutes invalid UTF-8,
    // where the default handler would throw.
    writeStringToFile(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), fileName, folder);
  }

  std::optional<std::string> readFileToString(const std::string& fileName, BaseDir folder) override {
    auto text = readWhole(fileName, folder);
    if (!text) engine::log("ERROR: Reading file " + fileName + " from " + engine::baseDirName(folder));
    return text;
  }

  std::optional<nlohmann::json> Read_Table_From_File(const std::string& fileName, BaseDir folder) override {
    auto text = readWhole(fileName, folder);
    if (!text) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value instead of a throw, so the
    // caller gets the same empty result as for a missing file.
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  }

  bool checkIfFileExists(const std::string& fileName, BaseDir folder) override {
    std::string reason;
    if (!opens(fileName, folder, &reason)) {
      engine::log("File error: " + reason);
      return false;
    }
    engine::log("File found: " + fileName);
    return true;
  }

  bool DoesFileExist(const std::string& fileName, BaseDir folder) override {
    engine::log("( " + fileName + ", " + engine::baseDirName(folder) + " )");
    // Uses the same check as checkIfFileExists, but with no place for a reason, so a missing file
    // logs no error.
    return opens(fileName, folder, nullptr);
  }

  void deleteFile(const std::string& fileName, BaseDir folder) override {
    auto path = deps_.storage.pathFor(folder, fileName);
    std::error_code ec;
    // This overload reports through ec instead of throwing. For a file that is not there it
    // returns false and leaves ec clear, which is why the last log line below supplies ENOENT
    // itself.
    if (path && fs::remove(*path, ec)) {
      engine::log(fileName + " file removed!");
      return;
    }
    engine::log("");
    engine::log("");
    engine::log("!! COULD NOT DELETE FILE." + fileName + " does not exist!");
    engine::log(!path ? "no such path" : ec ? ec.message() : std::strerror(ENOENT));
  }

  // The result is true or empty, not false: every failure, a bad name included, ends in the empty
  // optional.
  std::optional<bool> RenameFile(const std::string& from, const std::string& to, BaseDir folder) override {
    auto a = deps_.storage.pathFor(folder, from);
    auto b = deps_.storage.pathFor(folder, to);
    std::error_code ec;
    if (a && b) {
      fs::rename(*a, *b, ec);
      if (!ec) return true;
    }
    engine::log("ERROR! File: '" + from + "' could NOT be renamed to '" + to + ", Because: '" +
                (a && b ? ec.message() : std::string("no such path")) + "'");
    return std::nullopt;
  }

  // The marker file's absence is what counts as a first run; its text is not looked at.
  bool IS_APP_FIRST_RUN() override { return !DoesFileExist(game::FIRST_RUN_FILE, BaseDir::Temporary); }

  void SET_NOT_FIRST_RUN() override {
    engine::log(std::string("(fileHandler) IS_APP_FIRST_RUN = ") + (deps_.isAppFirstRun ? "true" : "false"));
    // Once this marker is written, IS_APP_FIRST_RUN answers false for as long as the file stays in
    // the temporary folder.
    if (deps_.isAppFirstRun) writeStringToFile(kFirstRunText, game::FIRST_RUN_FILE, BaseDir::Temporary);
  }

  void initialize(std::string_view text) override { append(kFacebookDataFile, text); }
  // The fallback stands for a file that cannot be opened or read, not for particular content.
  std::string readFiles() override { return readWhole(kFacebookDataFile, BaseDir::Documents).value_or("First Time"); }
  void cleanFilesContant() override { deps_.storage.write(BaseDir::Documents, kFacebookDataFile, ""); }
  void initializeTokenFile(std::string_view text) override { append(kDeviceTokenFile, text); }
  std::string readTokenFiles() override { return readWhole(kDeviceTokenFile, BaseDir::Documents).value_or("0"); }
  void cleanTokenFile() override { deps_.storage.write(BaseDir::Documents, kDeviceTokenFile, ""); }

 private:
  // Opens the file for reading; a name that forms no path counts as missing.
  bool opens(const std::string& fileName, BaseDir folder, std::string* reason) const {
    auto path = deps_.storage.pathFor(folder, fileName);
    if (!path) {
      if (reason) *reason = fileName + ": no such path";
      return false;
    }
    std::error_code ec;
    // Tested before the open because on some platforms an input stream opens a directory without
    // an error.
    if (fs::is_directory(*path, ec)) {
      if (reason) *reason = fileName + ": " + std::strerror(EISDIR);
      return false;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in.is_open()) {
      // The standard does not oblige a stream to set errno, so zero is reported as a missing file.
      if (reason) *reason = fileName + ": " + std::strerror(errno ? errno : ENOENT);
      return false;
    }
    return true;
  }

  std::optional<std::string> readWhole(const std::string& fileName, BaseDir folder) const {
    if (!opens(fileName, folder, nullptr)) return std::nullopt;
    return deps_.storage.read(folder, fileName);
  }

  // The storage writes whole files, so appending reads the old text, joins and rewrites: "ab"
  // followed by "cd" is stored as "abcd".
  void append(const char* fileName, std::string_view text) {
    std::string all = readWhole(fileName, BaseDir::Documents).value_or("");
    all += text;
    deps_.storage.write(BaseDir::Documents, fileName, all);
  }

  FileHandlerDeps deps_;
};

}  // namespace

SCRIPT_MAIN(G) {
  // The storage pointer is dereferenced here and must be set, while ui may be null. The flag is
  // bound by reference, not copied.
  return std::make_shared<FileHandler>(FileHandlerDeps{
      .storage = *G.svc.storage,
      .ui = G.svc.ui,
      .isAppFirstRun = G.IS_APP_FIRST_RUN,
  });
}
