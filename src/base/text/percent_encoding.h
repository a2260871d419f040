#pragma once

// Values that go into an address's query or a form: letters, digits and "-._~" pass unchanged,
// with the characters a caller names besides; every other byte goes as "%XX".

#include <string>
#include <string_view>

namespace picmove::base {

std::string percent_encoded(std::string_view value, std::string_view also_unchanged = {});

}  // namespace picmove::base
