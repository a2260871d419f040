/*
 * Leaves the encoding to percent_encoded; the second argument lists the punctuation kept as it is.
 */
#include "imagespace/query_value.h"

#include "text/percent_encoding.h"

namespace picmove::imagespace {

std::string query_value(std::string_view value) {
    return text::percent_encoded(value, "!*'(),:@/$");
}

}  // namespace picmove::imagespace
