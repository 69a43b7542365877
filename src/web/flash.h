// One-shot messages for the teacher: kept in the session until a page has shown them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pennrix::web {

class Session;

enum class MessageLevel { Success, Info, Warning, Error };

// "success", "info", "warning", "error": the level as pages and style sheets name it.
std::string_view level_tag(MessageLevel level);

struct FlashMessage {
    MessageLevel level = MessageLevel::Info;
    std::string text;
    friend bool operator==(const FlashMessage&, const FlashMessage&) = default;
};

class FlashMessages {
  public:
    explicit FlashMessages(Session& session) : m_session(session) {}

    void add(MessageLevel level, std::string text);
    void success(std::string text) { add(MessageLevel::Success, std::move(text)); }
    void info(std::string text) { add(MessageLevel::Info, std::move(text)); }
    void warning(std::string text) { add(MessageLevel::Warning, std::move(text)); }
    void error(std::string text) { add(MessageLevel::Error, std::move(text)); }

    // The pending messages in the order added; they are gone afterwards.
    std::vector<FlashMessage> take();
    // The pending messages, left in place.
    std::vector<FlashMessage> pending() const;

  private:
    Session& m_session;
};

}  // namespace pennrix::web
