#pragma once

// What a program of the command line needs of the system to speak UTF-8 as the rest of the program
// does: its arguments as UTF-8 texts, and a console that shows the UTF-8 text it writes. On Linux
// both are UTF-8 already; on Windows the arguments the C library gives are in the ANSI code page,
// which holds no Chinese on many machines, and a console reads bytes in a code page of its own.
// What differs between systems lives in the file of each system.

#include <string>
#include <vector>

namespace picmove::base {

// The program's arguments in UTF-8, the program's name first, as main's argc and argv.
class Utf8Arguments {
  public:
    // argc and argv as main got them; on Windows the arguments come from the wide command line.
    Utf8Arguments(int argc, char** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int argc() const { return static_cast<int>(texts_.size()); }
    // Each argument, and a null pointer after the last.
    char** argv() { return pointers_.data(); }

  private:
    void point_at_texts() {
        for (std::string& text : texts_) {
            pointers_.push_back(text.data());
        }
        pointers_.push_back(nullptr);
    }

    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// From now on std::cout and std::cerr show their UTF-8 text on a console, Chinese included: on
// Windows a console gets it as UTF-16 and reads the terminal's escape sequences, where the system
// has them; a pipe or a file gets the UTF-8 bytes unchanged, as on Linux.
void show_utf8_on_console();

}  // namespace picmove::base
