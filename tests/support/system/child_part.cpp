#include "support/system/child_part.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "support/system/platform.h"

namespace picmove::test {
namespace {

// The part's name and its arguments, one a line.
constexpr const char* kVariable = "PICMOVE_CHILD_PART";

std::map<std::string, ChildPart, std::less<>>& parts() {
    static std::map<std::string, ChildPart, std::less<>> registered;
    return registered;
}

// Runs before the first test: in a process started for a part, the part runs instead of them.
class PartRunner : public ::testing::Environment {
  public:
    void SetUp() override {
        const std::optional<std::string> asked = environment_variable(kVariable);
        if (!asked) {
            return;
        }
        std::vector<std::string> words;
        std::size_t at = 0;
        for (std::size_t end; (end = asked->find('\n', at)) != std::string::npos; at = end + 1) {
            words.push_back(asked->substr(at, end - at));
        }
        words.push_back(asked->substr(at));
        const auto part = parts().find(words.front());
        int code = 2;
        if (part == parts().end()) {
            std::cerr << "no child part " << words.front() << std::endl;
        } else {
            code = part->second({words.begin() + 1, words.end()});
        }
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

}  // namespace

bool register_child_part(const char* name, ChildPart part) {
    if (parts().empty()) {
        ::testing::AddGlobalTestEnvironment(new PartRunner);
    }
    return parts().emplace(name, part).second;
}

std::optional<SpawnedProgram> start_child_part(std::string_view name,
                                               const std::vector<std::string>& arguments,
                                               const std::filesystem::path& out,
                                               const std::filesystem::path& err) {
    std::string asked(name);
    for (const std::string& argument : arguments) {
        asked += "\n" + argument;
    }
    const std::u8string program = own_program().u8string();
    // A filter of the test runner's would keep every test, and with them the part, from running.
    return SpawnedProgram::start({std::string(program.begin(), program.end())}, out, err,
                                 {{kVariable, asked}, {"GTEST_FILTER", "*"}});
}

}  // namespace picmove::test
