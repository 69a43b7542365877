// Error notifications: every server error of the request pipeline as a push message to an ntfy
// topic. Monitoring never disturbs the program: a message that cannot be sent is dropped.
#pragma once

#include <mutex>
#include <string>

#include "config/settings.h"
#include "core/log.h"

namespace pennrix::maintenance {

class NtfyHandler {
  public:
    explicit NtfyHandler(std::string url) : m_url(std::move(url)) {}

    // Posts the record's message (and, on the next line, "<kind>: <text>" of the failure it
    // carries), cut to 1500 characters, with a 5 s time-out. Does nothing for an empty address;
    // never throws. One notification at a time.
    void emit(const core::LogRecord& record);

  private:
    std::string m_url;
    std::mutex m_mutex;
};

// The text a record is sent as, before the cut.
std::string notification_text(const core::LogRecord& record);

// Attaches a handler to the pipeline's error records when the settings ask for notifications
// (an address is set and debug mode is off); other log output goes on as before.
void attach_error_notifications(const config::Settings& settings);

}  // namespace pennrix::maintenance
