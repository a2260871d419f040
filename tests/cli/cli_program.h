#pragma once

// picmove-cli as the command tests run it: the program itself (an .exe on Windows), with the
// arguments written as one text, as a shell reads them: words apart by spaces, a word in single
// quotes taken as it stands (a path with spaces or Chinese names in it). What it gives back is its
// exit code and what it wrote, each stream to a file of the test's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/path_text.h"
#include "support/system/platform.h"
#include "support/system/spawned_program.h"

namespace picmove::test {

struct CliRun {
    int exit_code = -1;  // also for a program that did not end by itself
    std::string out;
    std::string err;
};

inline std::string quoted(const std::filesystem::path& path) {
    return "'" + base::utf8_of(path) + "'";
}

inline std::vector<std::string> command_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool in_quotes = false;
    for (const char c : text) {
        if (c == '\'') {
            in_quotes = !in_quotes;
            in_word = true;
        } else if (c == ' ' && !in_quotes) {
            if (in_word) {
                words.push_back(std::move(word));
                word.clear();
            }
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    EXPECT_FALSE(in_quotes) << "a quote left open in: " << text;
    if (in_word) {
        words.push_back(std::move(word));
    }
    return words;
}

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The program given runs with the words of arguments; its output goes to out.txt and err.txt in
// folder.
inline CliRun run_command(const std::string& program, const std::string& arguments,
                          const std::filesystem::path& folder,
                          const SpawnedProgram::Environment& environment = {}) {
    std::vector<std::string> command = command_words(arguments);
    command.insert(command.begin(), program);
    const std::filesystem::path out = folder / "out.txt";
    const std::filesystem::path err = folder / "err.txt";
    const std::optional<int> code = run_program(std::move(command), out, err, environment);
    return {code.value_or(kEndedByKill), file_text(out), file_text(err)};
}

}  // namespace picmove::test
