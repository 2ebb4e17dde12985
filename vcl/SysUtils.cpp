/*
 * Holds the message that Message returns and that what hands to standard exception handlers.
 */
#include "SysUtils.h"

Exception::Exception(const std::string& message) : message_(message) {}

const std::string& Exception::Message() const { return message_; }

const char* Exception::what() const noexcept { return message_.c_str(); }
