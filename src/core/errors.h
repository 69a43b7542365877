// Failure kinds shared by every layer.
#pragma once

#include <stdexcept>
#include <string>

namespace pennrix::core {

// A record named in a path does not exist (the page answers 404).
class NotFound : public std::runtime_error {
  public:
    NotFound() : std::runtime_error("nicht gefunden") {}
    explicit NotFound(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace pennrix::core
