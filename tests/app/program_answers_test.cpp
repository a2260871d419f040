// --version and --help of the three programs, as a package's checks and a seller's shell run
// them: answered on standard output, with no display to open a window on and no service started.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_folder.h"

namespace {

// Runs each program through the shell with its two output streams sent to files, then checks the
// exit status, the start of standard output and that standard error stayed empty. One test walks a
// table of cases, and every case reuses the same two files, so an answer is read back before the
// next command starts.
struct Answer {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(ProgramAnswers, VersionAndHelpNeedNoDisplayAndGoToStandardOutput) {
    struct Case {
        const char* program;
        const char* arguments;
        std::string starts;
    };
    const std::string version = PICMOVE_VERSION;
    // The version texts end in a newline, so a longer version number does not pass as a match.
    const Case cases[] = {
        {PICMOVE_WINDOW, "--version", "picmove " + version + "\n"},
        {PICMOVE_WINDOW, "--options /nowhere/options.ini --version", "picmove " + version + "\n"},
        {PICMOVE_WINDOW, "--help", "用法：picmove "},
        {PICMOVE_CLI, "--version", "picmove-cli " + version + "\n"},
        {PICMOVE_CLI, "--help", "用法：picmove-cli "},
        {PICMOVE_SERVICE, "--version", "picmove-service " + version + "\n"},
        {PICMOVE_SERVICE, "--help", "用法：picmove-service "},
    };
    picmove::test::TestFolder folder;
    const std::filesystem::path out = folder.path() / "out.txt";
    const std::filesystem::path err = folder.path() / "err.txt";
    for (const Case& c : cases) {
        // The arguments stay unquoted so that the shell splits them; each redirection empties its
        // file first.
        const std::string command =
            std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + c.program +
            "' " + c.arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        // system() gives a wait status, not an exit code; -1 stands for a shell that did not exit
        // normally.
        const Answer answer{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
        EXPECT_EQ(answer.status, 0) << c.program << ' ' << c.arguments << ": " << answer.err;
        EXPECT_TRUE(answer.out.starts_with(c.starts))
            << c.program << ' ' << c.arguments << ": " << answer.out;
        EXPECT_EQ(answer.err, "") << c.program << ' ' << c.arguments;
    }
}

}  // namespace
