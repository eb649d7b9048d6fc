// The file helpers run as a script: whole files in the documents and
// temporary folders, the first-run marker, and log lines that never carry
// what a file holds.
#include "game/modules/fileHandler.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.hpp"
#include "support/host_fixture.hpp"

namespace fs = std::filesystem;
using engine::BaseDir;

namespace {

// Each test runs its own instance of the library, installed under the documents folder; that is
// why a modules entry shows up when that folder is listed.
struct FileHandlerFixture : ::testing::Test, testsupport::HostFixture {
  engine::LogCapture log;
  std::shared_ptr<game::FileHandlerApi> files;

  void SetUp() override {
    install(fs::path(DEBUG_DOCS_DIR) / "modules/fileHandler.so", "modules/fileHandler.so");
    files = runModule<game::FileHandlerApi>("fileHandler");
  }
  engine::Storage& storage() { return host->storage(); }
  // A failed listing counts as 0 entries, so it cannot pass for the 2 that the write test expects.
  // Folders are counted like files.
  std::size_t entries(BaseDir dir) {
    auto list = storage().list(dir, "");
    return list ? list->size() : 0;
  }
};

}  // namespace

TEST_F(FileHandlerFixture, TextsComeBackAsWrittenAndAWriteReplacesTheFile) {
  // The order of the texts matters: the empty one follows a longer one, so leftover bytes of the
  // earlier content would show. An empty file must read as an empty string, not as nothing, and
  // the line break and non-ASCII bytes must come back unchanged.
  for (const std::string text : {"hello", "", "שלום\nJosé", "second"}) {
    files->writeStringToFile(text, "a.txt", BaseDir::Documents);
    EXPECT_EQ(files->readFileToString("a.txt", BaseDir::Documents), text);
  }
  // The same name in the two folders means two separate files, so this write must leave the
  // documents copy at its last text.
  files->writeStringToFile("temp", "a.txt", BaseDir::Temporary);
  EXPECT_EQ(files->readFileToString("a.txt", BaseDir::Temporary), "temp");
  EXPECT_EQ(files->readFileToString("a.txt", BaseDir::Documents), "second");
  // Only the files themselves are left (no temporary write files).
  EXPECT_EQ(entries(BaseDir::Documents), 2u);  // a.txt and the modules folder
}

TEST_F(FileHandlerFixture, LogLinesNameTheFileAndSizeNeverTheText) {
  files->writeStringToFile("dana.levi@example.test", "IL_USER_INFO.txt", BaseDir::Documents);
  files->writeTableToFile({{"email", "dana.levi@example.test"}, {"phone", "0541234567"}}, "IL_USER_INFO.txt",
                          BaseDir::Documents);
  files->readFileToString("IL_USER_INFO.txt", BaseDir::Documents);
  // The logged size is the byte length of the first text, 22, and not anything taken from the
  // table written after it.
  EXPECT_TRUE(log.contains("Writing String (22 bytes) to IL_USER_INFO.txt"));
  EXPECT_FALSE(log.contains("dana.levi"));
  EXPECT_FALSE(log.contains("0541234567"));
}

TEST_F(FileHandlerFixture, TablesAreWrittenAsJsonAndOtherValuesAlertAndWriteNothing) {
  nlohmann::json record = {{"fbID", "100004567890123"}, {"friends", nlohmann::json::array()}};
  files->writeTableToFile(record, "t.txt", BaseDir::Documents);
  EXPECT_EQ(files->Read_Table_From_File("t.txt", BaseDir::Documents), record);

  // A string, a number and null are all valid JSON but not tables. Each one must raise its own
  // alert and leave the record written above in place.
  for (const nlohmann::json& notTable : {nlohmann::json("text"), nlohmann::json(5), nlohmann::json()}) {
    files->writeTableToFile(notTable, "t.txt", BaseDir::Documents);
    auto alerts = host->ui().alerts();
    // This check must end the test when it fails, because the lines below index the first alert.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error");
    EXPECT_EQ(alerts[0].message, "something went wrong. fileHandler (line 106)");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    // Buttons are numbered from 1, so this presses OK. The alert has to be closed in each round,
    // or the next round would find two.
    host->ui().pressAlertButton(1);
    host->loop().settle();
    EXPECT_EQ(files->Read_Table_From_File("t.txt", BaseDir::Documents), record);
  }
}

TEST_F(FileHandlerFixture, MissingOrUndecodableFilesReadAsNothing) {
  EXPECT_FALSE(files->readFileToString("none.txt", BaseDir::Documents));
  EXPECT_TRUE(log.contains("ERROR: Reading file none.txt from "));
  EXPECT_FALSE(files->Read_Table_From_File("none.txt", BaseDir::Documents));
  // This file exists and can be read as text; only the decoding fails, and the caller gets the
  // same empty result as for a missing file.
  files->writeStringToFile("{not json", "bad.txt", BaseDir::Documents);
  EXPECT_FALSE(files->Read_Table_From_File("bad.txt", BaseDir::Documents));
  // A name that would leave the folder forms no path: missing, nothing written.
  EXPECT_FALSE(files->checkIfFileExists("../outside.txt", BaseDir::Documents));
  files->writeStringToFile("x", "../outside.txt", BaseDir::Documents);
  // The escaping name is looked for in the folder above, where it would have landed had the path
  // been followed.
  EXPECT_FALSE(fs::exists(dir / "outside.txt"));
}

TEST_F(FileHandlerFixture, ExistenceTestsDeleteAndRenameLogAsTheAppAlwaysHas) {
  EXPECT_FALSE(files->checkIfFileExists("f.txt", BaseDir::Documents));
  // Only the start of the line is checked; the reason that follows it is left open.
  EXPECT_TRUE(log.contains("File error: f.txt: "));
  files->writeStringToFile("1", "f.txt", BaseDir::Documents);
  EXPECT_TRUE(files->checkIfFileExists("f.txt", BaseDir::Documents));
  EXPECT_TRUE(log.contains("File found: f.txt"));
  EXPECT_TRUE(files->DoesFileExist("f.txt", BaseDir::Documents));
  EXPECT_FALSE(files->DoesFileExist("f.txt", BaseDir::Temporary));
  EXPECT_TRUE(log.contains("( f.txt, "));

  files->writeStringToFile("2", "g.txt", BaseDir::Documents);
  EXPECT_EQ(files->RenameFile("f.txt", "g.txt", BaseDir::Documents), true);  // takes g.txt's place
  // The text shows which file survived: g.txt held 2 before the rename and now holds the 1 that
  // came from f.txt.
  EXPECT_EQ(files->readFileToString("g.txt", BaseDir::Documents), "1");
  // The source has already moved away, so the second rename has nothing to work on and must report
  // failure.
  EXPECT_FALSE(files->RenameFile("f.txt", "h.txt", BaseDir::Documents));
  EXPECT_TRUE(log.contains("ERROR! File: 'f.txt' could NOT be renamed to 'h.txt, Because: '"));

  files->deleteFile("g.txt", BaseDir::Documents);
  EXPECT_TRUE(log.contains("g.txt file removed!"));
  EXPECT_FALSE(files->DoesFileExist("g.txt", BaseDir::Documents));
  // Deleting a file that is already gone is not fatal; it only logs a different line.
  files->deleteFile("g.txt", BaseDir::Documents);
  EXPECT_TRUE(log.contains("!! COULD NOT DELETE FILE.g.txt does not exist!"));
}

TEST_F(FileHandlerFixture, TheFirstRunMarkerLivesInTheTemporaryFolderAndIsWrittenOnlyOnAFirstRun) {
  files->writeStringToFile("FIRST RUN!", "FirstRun.txt", BaseDir::Documents);
  EXPECT_TRUE(files->IS_APP_FIRST_RUN());  // the documents folder's copy does not count

  // The write depends on the global flag, not on whether the marker exists: with the flag false
  // nothing is written, so the next query still reports a first run.
  host->globals().IS_APP_FIRST_RUN = false;
  files->SET_NOT_FIRST_RUN();
  EXPECT_TRUE(log.contains("(fileHandler) IS_APP_FIRST_RUN = false"));
  EXPECT_TRUE(files->IS_APP_FIRST_RUN());

  host->globals().IS_APP_FIRST_RUN = true;
  files->SET_NOT_FIRST_RUN();
  EXPECT_EQ(storage().read(BaseDir::Temporary, "FirstRun.txt"), "FIRST RUN!");
  EXPECT_FALSE(files->IS_APP_FIRST_RUN());
  // Another instance sees the same.
  EXPECT_FALSE(runModule<game::FileHandlerApi>("fileHandler")->IS_APP_FIRST_RUN());
}

TEST_F(FileHandlerFixture, OlderHelpersAppendReadAndEmptyTheirFiles) {
  // With no file yet, each reader returns its own default text. After the cleaning below they
  // return an empty string instead, so an emptied file is told apart from one that was never
  // written.
  EXPECT_EQ(files->readFiles(), "First Time");
  EXPECT_EQ(files->readTokenFiles(), "0");
  files->initialize("a");
  files->initialize("b");
  files->initializeTokenFile("t");
  EXPECT_EQ(files->readFiles(), "ab");
  EXPECT_EQ(files->readTokenFiles(), "t");
  files->cleanFilesContant();
  files->cleanTokenFile();
  EXPECT_EQ(files->readFiles(), "");
  EXPECT_EQ(files->readTokenFiles(), "");
}

TEST(PlainIds, OnlyPlainTokensUpTo64CharactersNameFiles) {
  for (const char* ok : {"100004567890123", "10000987654321012", "abc_DEF-9", "a"})
    EXPECT_TRUE(game::isPlainId(ok)) << ok;
  // The length is passed for the last entry because a plain C string would end at the zero byte
  // and become the valid id 1. The 65-character entry is one over the limit, and the dots and
  // slashes are refused because ids become file names.
  for (const std::string& bad : std::vector<std::string>{"", "../x", "a/b", "a.b", "a b", "id\n", std::string(65, '1'), std::string("1\0", 2)})
    EXPECT_FALSE(game::isPlainId(bad)) << bad;
  EXPECT_TRUE(game::isPlainId(std::string(64, '1')));
}
