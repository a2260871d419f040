#pragma once

// The item publishing form that the protection check submits once per process to obtain an
// item id of the publishing system: a fixed form as the publishing page sends it, carrying the
// page's signature and the seller's form token.

#include <string>
#include <string_view>

namespace picmove::imagespace {

// The form with the signature in its signature field and the token, as a query value, in place
// of every "{token}".
std::string publishing_form(std::string_view signature, std::string_view token);

// The value of the form-token cookie in a cookie text: after the first "token_=", up to the
// next ";" or the end; empty when there is none. It is a secret of the login like the cookie
// text itself.
std::string form_token(std::string_view cookie_text);

}  // namespace picmove::imagespace
