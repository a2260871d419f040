#pragma once

// The folders a system gives each user for the programs' settings and data. Where they are
// differs between systems and lives in the file of each system.

#include <filesystem>

namespace picmove::base {

// Under which each program keeps its settings in a folder of its own; empty when the system
// names none.
std::filesystem::path user_config_home();

// Under which each program keeps its data in a folder of its own, as Qt finds it for the window;
// empty when the system names none.
std::filesystem::path user_data_home();

}  // namespace picmove::base
