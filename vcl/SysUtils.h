// The framework's error class: every error the layer raises is an Exception with a message.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(const std::string& message = "");
  const std::string& Message() const;
  const char* what() const noexcept override;

 private:
  std::string message_;
};
