// The failure kind of a deletion that the reference rules forbid.
#pragma once

#include <stdexcept>
#include <string>

namespace pennrix::records {

// Nothing was deleted; the German message explains why to the teacher.
class DeleteRefused : public std::runtime_error {
  public:
    explicit DeleteRefused(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace pennrix::records
