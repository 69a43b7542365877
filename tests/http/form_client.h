// Saves through the real pages as a browser does: every form goes with the form token's cookie
// and field. Used by the crash test and the load test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "test_client.h"

namespace pennrix::test {

class FormClient {
  public:
    explicit FormClient(int port);

    HttpReply get(const std::string& path) const;
    // Each call on a connection of its own; throws std::runtime_error when the server is gone.
    HttpReply post(const std::string& path, HeaderList fields) const;

  private:
    int m_port;
    std::string m_secret;
};

// A save the program acknowledged: it answered the POST with a redirect.
bool is_acknowledged(const HttpReply& reply);

// The fields of the grade scale template form, named and otherwise the usual defaults.
HeaderList scale_template_fields(const std::string& name);
inline constexpr const char* SCALE_TEMPLATE_CREATE = "/notenschluessel/neu/";
std::string scale_template_path(std::int64_t id);

// Read from the database file with a connection of its own (the program may still run).
std::optional<std::int64_t> scale_template_id(const std::filesystem::path& database,
                                              const std::string& name);
std::string integrity_check(const std::filesystem::path& database);
// Whether the change history holds an entry that set a field to this value.
bool history_has_new_value(const std::filesystem::path& database, const std::string& value);

}  // namespace pennrix::test
