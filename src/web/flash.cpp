/*
 * Keeps messages as a JSON array under one session key, so they can outlast the request that added
 * them. add appends an object with level and text, pending turns the array back into
 * FlashMessages, and take does the same and then erases the key.
 */
#include "web/flash.h"

#include "web/session.h"

namespace pennrix::web {

namespace {

constexpr std::string_view MESSAGES_KEY = "_messages";

constexpr MessageLevel LEVELS[] = {MessageLevel::Success, MessageLevel::Info, MessageLevel::Warning,
                                   MessageLevel::Error};

// Searches through level_tag, so the names are spelled in one place only; an unknown tag becomes
// Info.
MessageLevel level_from_tag(std::string_view tag) {
    for (auto level : LEVELS) {
        if (level_tag(level) == tag)
            return level;
    }
    return MessageLevel::Info;
}

}  // namespace

std::string_view level_tag(MessageLevel level) {
    switch (level) {
        case MessageLevel::Success:
            return "success";
        case MessageLevel::Info:
            return "info";
        case MessageLevel::Warning:
            return "warning";
        case MessageLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new level lacks a name.
    return "info";
}

void FlashMessages::add(MessageLevel level, std::string text) {
    nlohmann::json messages = nlohmann::json::array();
    // Works on a copy that set stores again below; a missing entry or one that is no array starts
    // a new list.
    if (const auto* stored = m_session.find(MESSAGES_KEY); stored && stored->is_array()) {
        messages = *stored;
    }
    messages.push_back({{"level", level_tag(level)}, {"text", std::move(text)}});
    m_session.set(MESSAGES_KEY, std::move(messages));
}

std::vector<FlashMessage> FlashMessages::pending() const {
    std::vector<FlashMessage> messages;
    const auto* stored = m_session.find(MESSAGES_KEY);
    if (stored == nullptr || !stored->is_array())
        return messages;
    for (const auto& entry : *stored) {
        // An entry that is no object is passed over, and the others are still shown.
        if (!entry.is_object())
            continue;
        messages.push_back(
            {level_from_tag(entry.value("level", "info")), entry.value("text", std::string())});
    }
    return messages;
}

std::vector<FlashMessage> FlashMessages::take() {
    // Must be read before the key is erased.
    auto messages = pending();
    m_session.erase(MESSAGES_KEY);
    return messages;
}

}  // namespace pennrix::web
