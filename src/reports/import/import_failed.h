// The failure of the data import: one German sentence for the teacher.
#pragma once

#include <stdexcept>

namespace pennrix::reports {

class ImportFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace pennrix::reports
