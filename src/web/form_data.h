// Ordered name/value pairs of a query string or a form body; repeated names keep every value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennrix::web {

class FormData {
  public:
    void add(std::string name, std::string value);
    // The last value given for the name (as browsers and most toolkits read a single field).
    std::optional<std::string> get(std::string_view name) const;
    std::string get_or(std::string_view name, std::string_view fallback) const;
    // Every value of the name, in the order received.
    std::vector<std::string> get_all(std::string_view name) const;
    bool contains(std::string_view name) const;
    std::size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return m_pairs; }

  private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

}  // namespace pennrix::web
