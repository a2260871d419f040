/*
 * Saves the variable's old value before the constructor's body overwrites it; name is kept as a
 * pointer, so its text must outlive the object.
 */
#include "support/system/platform.h"

namespace picmove::test {

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), saved_(environment_variable(name)) {
    set_variable(name, value);
}

ScopedVariable::~ScopedVariable() {
    set_variable(name_, saved_);
}

}  // namespace picmove::test
