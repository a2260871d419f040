#pragma once

// Values that the marketplace's answers and cookies hand us (folder ids, file ids, picture names,
// the item id, the form token) go back into addresses and forms. Letters, digits and the
// characters such values hold in practice pass unchanged; anything that could end the value or
// start another item of the query ("&", "=", "#", "%", "+", "?", ";", spaces, control and
// non-ASCII bytes) is percent-encoded, so an answer cannot add items to a request of ours.

#include <string>
#include <string_view>

namespace picmove::imagespace {

std::string query_value(std::string_view value);

}  // namespace picmove::imagespace
