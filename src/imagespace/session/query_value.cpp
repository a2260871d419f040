#include "imagespace/session/query_value.h"

#include "base/text/percent_encoding.h"

namespace picmove::imagespace {

std::string query_value(std::string_view value) {
    return base::percent_encoded(value, "!*'(),:@/$");
}

}  // namespace picmove::imagespace
