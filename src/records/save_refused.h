// The failure kind of a save that a record's save rules forbid.
#pragma once

#include <stdexcept>
#include <string>

namespace pennrix::records {

// Nothing was saved; the German message explains why to the teacher.
class SaveRefused : public std::runtime_error {
  public:
    explicit SaveRefused(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace pennrix::records
