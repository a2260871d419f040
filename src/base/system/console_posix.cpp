#include "base/system/console.h"

namespace picmove::base {

Utf8Arguments::Utf8Arguments(int argc, char** argv) : texts_(argv, argv + argc) {
    point_at_texts();
}

// The terminal shows the bytes as they are: UTF-8 on every system of today.
void show_utf8_on_console() {}

}  // namespace picmove::base
