// The request pipeline's logger is the process-wide one of core, under the web names.
#pragma once

#include "core/log.h"

namespace pennrix::web {

using core::level_name;
using core::Logger;
using core::logger;
using core::LogLevel;
using core::LogRecord;

}  // namespace pennrix::web
