/*
 * Drives the save, link, log and clipboard commands through a FakeShell, whose reply() gives a
 * command's answer as one string: "resolve" or "reject", then JSON. A test first scripts the
 * fakes, such as the save dialog's answer or the opener's failure, then sends the command and
 * compares the reply with what the fakes recorded. Saves go to real files in a TempFolder, so
 * their contents, modes and leftovers are checked on disk. The expected error texts carry Linux
 * messages and errno numbers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_shell.hpp"
#include "ipc/proposed_file_name.hpp"
#include "temp_folder.hpp"

namespace vorlane::ipc {
namespace {

using testing::FakeShell;
namespace fs = std::filesystem;

using vorlane::testing::read_file;
using vorlane::testing::TempFolder;

// The three parameters are strings, so swapped arguments would still compile: the order is name,
// kind, contents. The inner pairs start with a string, which makes the JSON library build an
// object, not an array.
nlohmann::json save_args(std::string name, std::string kind, std::string contents) {
    return {{"suggestedName", name}, {"kind", kind}, {"contents", contents}};
}

// Both slash kinds separate components, so "a/b\c.json" gives "c.json", and a trailing separator
// is dropped, so "results/" gives "results". Where no usable name is left, as with "", ".." or a
// bare "C:", the proposal falls back to "export".
TEST(ProposedFileName, TakesTheLastComponentOrExport) {
    for (auto [given, proposed] :
         {std::pair{"C:\\exports\\run.csv", "run.csv"}, std::pair{"results/", "results"},
          std::pair{"", "export"}, std::pair{"..", "export"}, std::pair{"a/..", "export"},
          std::pair{"C:", "export"}, std::pair{"a/b\\c.json", "c.json"}}) {
        EXPECT_EQ(proposed_file_name(given), proposed) << given;
    }
}

TEST(SaveTextFile, WritesTheChosenFileAndAnswersItsPath) {
    FakeShell shell;
    TempFolder folder;
    const auto target = folder.path() / "out.csv";
    {
        // The old text has 28 bytes and the new one 7, so a save that failed to cut the file off
        // would leave a visible tail. The inner scope closes the stream, which puts the old bytes
        // on disk before the command runs.
        std::ofstream old(target);
        old << "old contents that are longer";
    }
    shell.save_dialog->answer = platform::SavePath{target.string()};
    // Name and kind disagree on purpose: "run.csv" comes with the kind "jsonl". The checks below
    // show that the filter follows the kind while the proposed name keeps its own extension and
    // loses its folder.
    EXPECT_EQ(shell.reply("save_text_file", save_args("x/run.csv", "jsonl", "a,b\r\n\u00e9")),
              "resolve " + nlohmann::json(target.string()).dump());
    EXPECT_EQ(read_file(target), "a,b\r\n\u00e9");
    ASSERT_EQ(shell.save_dialog->requests.size(), 1u);
    EXPECT_EQ(shell.save_dialog->requests[0].proposed_name, "run.csv");
    EXPECT_EQ(shell.save_dialog->requests[0].filter.label, "JSON Lines");
    EXPECT_EQ(shell.save_dialog->requests[0].filter.extension, "jsonl");
    // Only the target is left: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(SaveTextFile, AFileReplacedKeepsItsModeAndALinkStaysALink) {
    FakeShell shell;
    TempFolder folder;
    const auto shared = folder.path() / "shared.csv";
    // The mode is set by chmod after creation because the umask does not apply there. 0664 also
    // differs from the 0600 of a new file, so a mode that was reset would show.
    vorlane::testing::write_file(shared, "old");
    ::chmod(shared.c_str(), 0664);
    // The link's target is relative, so it resolves against the folder that holds the link, not
    // the working directory.
    fs::create_symlink("shared.csv", folder.path() / "link.csv");
    // The contents are the chosen path itself and so differ between the rounds. In the second
    // round, reading the shared file gives the link's path only if the save went through the link
    // to its target.
    for (const auto& chosen : {shared, folder.path() / "link.csv"}) {
        shell.save_dialog->answer = platform::SavePath{chosen.string()};
        EXPECT_EQ(shell.reply("save_text_file", save_args("run", "csv", chosen.string())),
                  "resolve " + nlohmann::json(chosen.string()).dump());
        EXPECT_EQ(read_file(shared), chosen.string());
        struct stat info {};
        ASSERT_EQ(::stat(shared.c_str(), &info), 0);
        // st_mode also holds the file type; the mask leaves the permission bits.
        EXPECT_EQ(info.st_mode & 0777, 0664u);
    }
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.csv"));
    // A new file is private to the user.
    const auto fresh = folder.path() / "fresh.csv";
    shell.save_dialog->answer = platform::SavePath{fresh.string()};
    shell.reply("save_text_file", save_args("run", "csv", "x"));
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SaveTextFile, EmptyContentsGiveAnEmptyFile) {
    FakeShell shell;
    TempFolder folder;
    shell.save_dialog->answer = platform::SavePath{(folder.path() / "e.json").string()};
    shell.reply("save_text_file", save_args("e", "json", ""));
    EXPECT_EQ(read_file(folder.path() / "e.json"), "");
}

TEST(SaveTextFile, DialogOutcomes) {
    struct Case {
        // An empty optional stands for a dialog that ended without giving an answer, which is an
        // error, unlike a cancel, which resolves with null.
        std::optional<platform::SaveAnswer> answer;
        const char* reply;
    };
    for (
        const auto& c :
        {Case{platform::SaveCancelled{}, "resolve null"},
         Case{std::nullopt,
              R"(reject {"kind":"internal","message":"The save dialog closed unexpectedly."})"},
         Case{
             platform::SaveNotAPath{"URL is not a valid path"},
             R"(reject {"kind":"internal","message":"That location cannot be written to: URL is not a valid path"})"}}) {
        FakeShell shell;
        shell.save_dialog->answer = c.answer;
        EXPECT_EQ(shell.reply("save_text_file", save_args("a", "csv", "x")), c.reply);
    }
}

TEST(SaveTextFile, AFailedWriteNamesThePath) {
    FakeShell shell;
    TempFolder folder;
    // The parent folder is not created, so the save fails with ENOENT, error 2.
    const auto missing = folder.path() / "missing" / "out.csv";
    shell.save_dialog->answer = platform::SavePath{missing.string()};
    // The tail needs the raw string delimiter x because its text holds a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    EXPECT_EQ(shell.reply("save_text_file", save_args("a", "csv", "x")),
              R"(reject {"kind":"internal","message":"Could not save )" + missing.string() +
                  R"x(: No such file or directory (os error 2)"})x");
}

// Lets no file of this process grow past `bytes` while it lives (writes beyond fail with EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. It has to be ignored before the limit drops, so
        // that an oversized write returns an error instead.
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without privileges.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // The signal's handling comes back last, once the old limit is in force again.
        std::signal(SIGXFSZ, previous_signal_);
    }

  private:
    rlimit previous_{};
    void (*previous_signal_)(int) = nullptr;
};

TEST(SaveTextFile, AWriteThatFailsHalfwayLeavesTheOldFileAsItWas) {
    FakeShell shell;
    TempFolder folder;
    const auto target = folder.path() / "out.csv";
    {
        std::ofstream old(target);
        old << "old";
    }
    shell.save_dialog->answer = platform::SavePath{target.string()};
    std::string reply;
    {
        // Four bytes leave room for the start of the 23-byte text but not for its end. The limit
        // holds for the whole process, so the scope ends before the checks, where the test program
        // may write output of its own.
        FileSizeLimit limit(4);
        reply = shell.reply("save_text_file", save_args("a", "csv", "new contents, cut short"));
    }
    EXPECT_EQ(reply, R"(reject {"kind":"internal","message":"Could not save )" + target.string() +
                         R"x(: File too large (os error 27)"})x");
    EXPECT_EQ(read_file(target), "old");
    // One entry means that the partly written data was removed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(SaveTextFile, AFailedWriteToAPathThatIsNotUtf8IsStillExplained) {
    FakeShell shell;
    TempFolder folder;
    // Linux file names are bytes; the error text shows them with replacement characters.
    const auto missing = folder.path() / "bad\xff" / "out.csv";
    shell.save_dialog->answer = platform::SavePath{missing.string()};
    // The single byte 0xff appears in the reply as the three bytes of U+FFFD. The expected path is
    // therefore spelled out by hand instead of being taken from the path object.
    EXPECT_EQ(shell.reply("save_text_file", save_args("a", "csv", "x")),
              R"(reject {"kind":"internal","message":"Could not save )" + folder.path().string() +
                  "/bad\xef\xbf\xbd/out.csv" + R"x(: No such file or directory (os error 2)"})x");
}

TEST(OpenLink, OpensTheConfiguredAddressOfEachLink) {
    FakeShell shell;
    // The page sends a link's name, not an address; the reply is null, and the address shows up in
    // what the opener recorded.
    for (const char* link : {"docs", "queryLibrary", "issues"})
        EXPECT_EQ(shell.reply("open_link", {{"link", link}}), "resolve null");
    EXPECT_EQ(shell.opener->opened,
              (std::vector<std::string>{"https://docs.example/", "https://docs.example/library",
                                        "https://issues.example/"}));
    shell.opener->failure = "no handler";
    EXPECT_EQ(
        shell.reply("open_link", {{"link", "docs"}}),
        R"(reject {"kind":"internal","message":"Could not open https://docs.example/: no handler"})");
}

// Three stages share one shell: no log set, a log whose file does not exist, and a log with its
// file.
TEST(RevealLog, NeedsALogThatExists) {
    FakeShell shell;
    EXPECT_EQ(
        shell.reply("reveal_log", {}),
        R"(reject {"kind":"internal","message":"No log is being kept, because its folder could not be created."})");

    TempFolder folder;
    const auto path = folder.path() / "run.log";
    // Constructing the log creates no file, as the error 2 in the next reply shows.
    shell.state->log = std::make_shared<core::AppLog>(path);
    EXPECT_EQ(shell.reply("reveal_log", {}),
              R"(reject {"kind":"internal","message":"Could not show )" + path.string() +
                  R"x(: No such file or directory (os error 2)"})x");
    // The missing file is noticed before the opener is asked to show anything.
    EXPECT_TRUE(shell.opener->revealed.empty());

    // The temporary stream is destroyed at the end of this statement, so the file is there for the
    // next command.
    std::ofstream(path) << "{}\n";
    EXPECT_EQ(shell.reply("reveal_log", {}), "resolve " + nlohmann::json(path.string()).dump());
    EXPECT_EQ(shell.opener->revealed, std::vector<std::string>{path.string()});
}

TEST(ClipboardWriteText, PutsTheTextOrExplainsWhyNot) {
    FakeShell shell;
    // Empty text is a valid copy: it reaches the clipboard as an empty string.
    EXPECT_EQ(shell.reply("clipboard_write_text", {{"text", ""}}), "resolve null");
    EXPECT_EQ(shell.clipboard->texts, std::vector<std::string>{""});
    shell.clipboard->failure = "held";
    EXPECT_EQ(shell.reply("clipboard_write_text", {{"text", "x"}}),
              R"(reject {"kind":"internal","message":"Could not copy to the clipboard: held"})");
}

}  // namespace
}  // namespace vorlane::ipc
