// HTTP header fields: names compare case-insensitively, repeated fields (Set-Cookie) are kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennrix::web {

class Headers {
  public:
    // Appends a field, also when one of the name exists (Set-Cookie, Vary).
    void add(std::string name, std::string value);
    // Replaces every field of the name by one.
    void set(std::string name, std::string value);
    // Adds the field only when none of the name exists ("unless the handler set it").
    void set_default(std::string name, std::string value);
    void remove(std::string_view name);
    std::optional<std::string> get(std::string_view name) const;  // first field of the name
    std::vector<std::string> get_all(std::string_view name) const;
    bool contains(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return m_fields; }

  private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

bool iequals(std::string_view a, std::string_view b);

}  // namespace pennrix::web
