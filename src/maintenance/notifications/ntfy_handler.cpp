/*
 * Turns an error record into one short POST to the configured address. attach_error_notifications
 * hooks a handler into the logger, which from then on calls emit for its error records.
 */
#include "maintenance/notifications/ntfy_handler.h"

#include <memory>

#include "core/text.h"
#include "maintenance/http_client.h"

namespace pennrix::maintenance {

namespace {

constexpr std::size_t MAX_CHARACTERS = 1500;
constexpr long TIMEOUT_SECONDS = 5;

}  // namespace

std::string notification_text(const core::LogRecord& record) {
    std::string text = record.message;
    if (record.failure)
        text += "\n" + record.failure->kind + ": " + record.failure->text;
    return text;
}

void NtfyHandler::emit(const core::LogRecord& record) {
    if (m_url.empty())
        return;
    // Held during the request, so a second record waits until the first is sent or its 5 seconds
    // are over.
    std::lock_guard lock(m_mutex);
    try {
        HttpCall call;
        call.url = m_url;
        call.method = "POST";
        call.headers = {"Title: Pennrix Fehler", "Priority: high", "Tags: warning",
                        "Content-Type: text/plain; charset=utf-8"};
        call.body = core::first_characters(notification_text(record), MAX_CHARACTERS);
        call.timeout_seconds = TIMEOUT_SECONDS;
        // A receiver without callbacks discards the answer's body.
        http_fetch(call, BodyReceiver{});
    } catch (...) {
        // Silent by design: reporting a failed report would only add noise to the failure.
    }
}

void attach_error_notifications(const config::Settings& settings) {
    if (!settings.notifications_enabled())
        return;
    // Shared because the sink is a std::function, which must be copyable, and the handler's mutex
    // is not; the copies then use one handler and one lock.
    auto handler = std::make_shared<NtfyHandler>(settings.ntfy_url);
    core::logger().set_error_sink(
        [handler](const core::LogRecord& record) { handler->emit(record); });
}

}  // namespace pennrix::maintenance
