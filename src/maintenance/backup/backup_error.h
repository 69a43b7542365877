// The failure kind of backups and restores: one German sentence for the teacher.
#pragma once

#include <stdexcept>

namespace pennrix::maintenance {

class BackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace pennrix::maintenance
