// The request pipeline's logger is the process-wide one of core, under the web names.
#pragma once

#include "core/log.h"

namespace pennrix::web {

using core::describe_failure;
using core::level_name;
using core::LogFailure;
using core::Logger;
using core::logger;
using core::LogLevel;
using core::LogRecord;
using core::reason_phrase;

}  // namespace pennrix::web
