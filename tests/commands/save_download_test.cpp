/*
 * Runs the download-saving code against real files: cleaning a proposed name, numbering it when
 * taken, decoding the base64 body and choosing the folder. Fixture tests get a fresh temporary
 * root from SetUp, and most write through save(), which encodes the bytes and passes them to
 * save_download_into with downloads_. The command test calls save_download instead, which finds
 * its folder from a setting object or the environment. The environment, the file-size limit and
 * the signal handler belong to the whole process, so the tests that change them put them back.
 */
#include "commands/save_download.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base64.h"

namespace quorvane::commands {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets or unsets an environment variable for one test.
class ScopedEnv {
 public:
  // The old value is copied before the change, because setenv and unsetenv may invalidate the
  // pointer getenv returned. A nullopt removes the variable, which is not the same as setting it
  // to an empty string.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Kept as a bare pointer, so the name must outlive this object; the tests here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

class SaveDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorvane-download-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs the string's own writable buffer,
    // and tmpl holds the real folder name afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // Named but not created, so a test can tell whether the code under test made it.
    downloads_ = root_ / "Downloads";
  }
  void TearDown() override {
    std::error_code ec;
    // Permissions come back first, root before the folder inside it, since remove_all cannot empty
    // a folder it may not enter. The error_code overloads keep a missing downloads_ from throwing.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(downloads_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Encodes the bytes, so the body is well formed here; tests of malformed bodies call
  // save_download_into directly.
  std::expected<fs::path, DownloadError> save(std::string_view name, std::string_view bytes) {
    return save_download_into(downloads_, name, base64::encode(bytes));
  }

  // A missing folder gives an empty list, as directory_iterator would throw on it. Iteration order
  // is unspecified, so the names are sorted for comparison.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    if (!fs::exists(downloads_)) return names;
    for (const auto& entry : fs::directory_iterator(downloads_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path downloads_;
};

TEST(DownloadName, CleansTheNameToAPlainFileName) {
  struct Case {
    std::string given;
    std::string cleaned;
  };
  // Characters are dropped before the leading dot is checked: "(.)secret" becomes ".secret" and so
  // gets the fallback name. The cut to 80 characters also comes after cleaning: 40 c's and 45 d's
  // remain of the last row, and the cut leaves 40 of each. It does not spare the extension, so 78
  // b's and ".pdf" end in ".p".
  const std::vector<Case> cases = {
      {"report.pdf", "report.pdf"},
      {"reports/2026/march.csv", "march.csv"},
      {"C:\\Users\\x\\evidence.png", "evidence.png"},
      {"mixed/dir\\name.txt", "name.txt"},
      {"folder/", "quorvane-download"},
      {"folder\\", "quorvane-download"},
      {"  spaced.txt \t", "spaced.txt"},
      {"Quarterly Change Report (final).pdf", "QuarterlyChangeReportfinal.pdf"},
      {"caf\xc3\xa9-\xe2\x82\xac.txt", "caf-.txt"},
      {".bashrc", "quorvane-download"},
      {"..", "quorvane-download"},
      {"../../etc/passwd", "passwd"},
      {"a/..", "quorvane-download"},
      {" .hidden", "quorvane-download"},
      {"(.)secret", "quorvane-download"},
      {"\xe2\x80\x83name.txt\xe2\x80\x83", "name.txt"},  // Unicode spaces trimmed
      {"", "quorvane-download"},
      {"!!!", "quorvane-download"},
      {"under_score-dash.tar.gz", "under_score-dash.tar.gz"},
      {std::string(90, 'a') + ".pdf", std::string(80, 'a')},
      {std::string(78, 'b') + ".pdf", std::string(78, 'b') + ".p"},
      {std::string(50, ' ') + std::string(40, 'c') + std::string(50, '#') + std::string(45, 'd'),
       std::string(40, 'c') + std::string(40, 'd')},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_download_name(c.given), c.cleaned) << c.given;
}

TEST(DownloadName, NumbersGoBeforeTheLastExtension) {
  struct Case {
    std::string cleaned;
    std::string first, second, last;
  };
  // The index in the list equals the number in the name, with the bare name at 0. A final dot with
  // nothing after it does not count as an extension, so "trailing." takes its number at the very
  // end.
  const std::vector<Case> cases = {
      {"report.pdf", "report.pdf", "report-1.pdf", "report-99.pdf"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar-1.gz", "archive.tar-99.gz"},
      {"notes", "notes", "notes-1", "notes-99"},
      {"trailing.", "trailing.", "trailing.-1", "trailing.-99"},
      {"quorvane-download", "quorvane-download", "quorvane-download-1", "quorvane-download-99"},
  };
  for (const auto& c : cases) {
    const auto names = download_name_candidates(c.cleaned);
    // Must be an ASSERT, as names[99] below would read past the end of a shorter list.
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names[0], c.first);
    EXPECT_EQ(names[1], c.second);
    EXPECT_EQ(names[99], c.last);
  }
}

// Uses up the whole candidate list, the bare name and then -1 to -99, so that the 101st save has
// no name left and must fail without touching an existing file.
TEST_F(SaveDownloadTest, WritesTheBodyAndTakesTheNextFreeNameEachTime) {
  for (int i = 0; i < 100; ++i) {
    auto saved = save("march report.csv", "row " + std::to_string(i));
    ASSERT_TRUE(saved.has_value()) << i;
    const std::string expected =
        i == 0 ? "marchreport.csv" : "marchreport-" + std::to_string(i) + ".csv";
    EXPECT_EQ(*saved, downloads_ / expected);
    EXPECT_EQ(read_file(*saved), "row " + std::to_string(i));
  }
  auto full = save("march report.csv", "one too many");
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), DownloadError::AllNamesTaken);
  EXPECT_EQ(read_file(downloads_ / "marchreport.csv"), "row 0");  // nothing was replaced
  EXPECT_EQ(listing().size(), 100u);
}

// The first candidate is a folder and the second a dangling link. A check that follows links would
// report the second name as free, so the save has to treat the link itself as taken and move on to
// -2.
TEST_F(SaveDownloadTest, SkipsAFolderOrALinkInTheWay) {
  fs::create_directories(downloads_ / "evidence.png");
  fs::create_symlink(root_ / "elsewhere.png", downloads_ / "evidence-1.png");  // dangling
  auto saved = save("evidence.png", "png");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, downloads_ / "evidence-2.png");
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.png"));  // the link was not followed
}

TEST_F(SaveDownloadTest, CreatesTheDownloadsFolderAndEverythingAboveIt) {
  // SetUp made just root_, so three levels are missing here. The path stays under root_, which
  // lets TearDown remove it.
  downloads_ = root_ / "home" / "user" / "Downloads";
  ASSERT_TRUE(save("a.txt", "x").has_value());
  EXPECT_TRUE(fs::is_regular_file(downloads_ / "a.txt"));
}

TEST_F(SaveDownloadTest, FailsWhenTheDownloadsFolderCannotBeMade) {
  std::ofstream(downloads_) << "a file where the folder belongs";
  auto saved = save("a.txt", "x");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), DownloadError::FolderNotCreated);
}

TEST_F(SaveDownloadTest, RefusesBodiesThatAreNotCanonicalBase64OrOutOfSize) {
  const std::vector<std::string> bad = {
      "",           " \n\t ",
      "aGk",         // missing padding
      "aGk=\naGk=",  // line break inside
      "aG k=",
      "aGl=",  // stray bits in the last character
      "aGk==",
      "aGk=aGk=",  // padding in the middle
      "-_8=",      // URL-safe alphabet
      "====",
  };
  for (const auto& text : bad) {
    auto saved = save_download_into(downloads_, "a.txt", text);
    ASSERT_FALSE(saved.has_value()) << text;
    EXPECT_EQ(saved.error(), DownloadError::BadBody);
  }
  // This has to come before the successful save below. The folder is still absent after the whole
  // table, which shows that a body is checked before anything is created. Empty and blank bodies
  // count as bad too.
  EXPECT_FALSE(fs::exists(downloads_));  // nothing created

  // Whitespace around the body is trimmed, unlike whitespace inside it, and "aGk=" decodes to
  // "hi".
  auto trimmed = save_download_into(downloads_, "a.txt", "\n  aGk=\r\n");
  ASSERT_TRUE(trimmed.has_value());
  EXPECT_EQ(read_file(*trimmed), "hi");
}

// The limit applies to the decoded bytes, not to the base64 text, which is a third longer. The
// final listing shows that the refused body did not leave a "big-1.bin".
TEST_F(SaveDownloadTest, AcceptsExactly32MiBAndNotOneByteMore) {
  auto exact = save("big.bin", std::string(kMaxDownloadBytes, '\x5a'));
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(fs::file_size(*exact), kMaxDownloadBytes);
  auto over = save("big.bin", std::string(kMaxDownloadBytes + 1, '\x5a'));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), DownloadError::BadBody);
  EXPECT_EQ(listing(), std::vector<std::string>{"big.bin"});
}

TEST_F(SaveDownloadTest, AFailedWriteLeavesNoPartialFileBehind) {
  // A file-size limit makes the write stop part of the way through.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the code can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The soft limit alone is lowered, because an unprivileged process could not raise a lowered
  // hard limit again.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = save("large.bin", std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler are restored before the assertions, since a failing ASSERT returns from the
  // test at once and would leave both changed for later tests.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), DownloadError::WriteFailed);
  EXPECT_TRUE(listing().empty());
}

// Answers with the folder given at construction; nullopt means that the desktop names none.
class FixedFolderSetting : public shell::DownloadFolderSetting {
 public:
  explicit FixedFolderSetting(std::optional<fs::path> folder) : folder_(std::move(folder)) {}
  std::optional<fs::path> folder() override { return folder_; }

 private:
  std::optional<fs::path> folder_;
};

// Where the command saves: the folder the desktop's settings name, else Downloads under
// USERPROFILE, else under HOME.
TEST_F(SaveDownloadTest, TheCommandSavesIntoTheUsersDownloadFolder) {
  const fs::path profile = root_ / "profile";
  const fs::path home = root_ / "home";
  const fs::path chosen = root_ / "chosen" / "Telechargements";
  struct Case {
    std::string what;
    // What counts is whether this holds a value: fs::path() just means that a setting object is
    // passed, and its answer comes from set_folder.
    std::optional<fs::path> setting;  // nullopt: no setting backend at all
    std::optional<fs::path> set_folder;
    std::optional<std::string> userprofile;
    std::optional<std::string> home;
    std::string body_base64;
    std::optional<fs::path> saved;  // nullopt: the command fails
  };
  // The rows share one root and depend on their order. The first leaves chosen/x.txt, so the
  // second gets x-1.txt, and the two rows that save under HOME number their files the same way.
  const std::vector<Case> cases = {
      {"set folder", fs::path(), chosen, std::nullopt, home.string(), base64::encode("1"),
       chosen / "x.txt"},
      {"set folder, no home", fs::path(), chosen, std::nullopt, std::nullopt, base64::encode("2"),
       chosen / "x-1.txt"},
      {"none set: USERPROFILE first", fs::path(), std::nullopt, profile.string(), home.string(),
       base64::encode("3"), profile / "Downloads" / "x.txt"},
      {"none set: HOME", fs::path(), std::nullopt, std::nullopt, home.string(), base64::encode("4"),
       home / "Downloads" / "x.txt"},
      {"no setting backend", std::nullopt, std::nullopt, std::nullopt, home.string(),
       base64::encode("5"), home / "Downloads" / "x-1.txt"},
      {"none set, no home", fs::path(), std::nullopt, std::nullopt, std::nullopt,
       base64::encode("6"), std::nullopt},
      {"bad body", fs::path(), chosen, std::nullopt, home.string(), "not base64", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both variables are set or unset for one row and restored at the end of each pass, so the
    // machine's real HOME cannot decide a result.
    ScopedEnv p("USERPROFILE", c.userprofile);
    ScopedEnv h("HOME", c.home);
    FixedFolderSetting setting(c.set_folder);
    auto answer = save_download(c.setting ? &setting : nullptr, "x.txt", c.body_base64);
    if (c.saved) {
      ASSERT_TRUE(answer.has_value()) << c.what;
      EXPECT_EQ(*answer, Json(c.saved->string())) << c.what;
      EXPECT_TRUE(fs::is_regular_file(*c.saved)) << c.what;
    } else {
      ASSERT_FALSE(answer.has_value()) << c.what;
      // A missing folder and a bad body give the same message, so the caller cannot tell them
      // apart.
      EXPECT_EQ(answer.error(), "The download could not be completed.") << c.what;
    }
  }
}

// A lone \xe9 opens a three-byte UTF-8 sequence, but "/" follows, so that one byte becomes U+FFFD
// (ef bf bd) and the slash stays.
TEST(PathText, ReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(path_to_text("/home/caf\xc3\xa9/Downloads/a.txt"), "/home/caf\xc3\xa9/Downloads/a.txt");
  EXPECT_EQ(path_to_text("/home/caf\xe9/a"), "/home/caf\xef\xbf\xbd/a");
}

}  // namespace
}  // namespace quorvane::commands
