#include "form_client.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "web/csrf.h"

namespace pennrix::test {

FormClient::FormClient(int port) : m_port(port), m_secret(web::new_csrf_secret()) {}

HttpReply FormClient::get(const std::string& path) const {
    return http_get(m_port, path);
}

HttpReply FormClient::post(const std::string& path, HeaderList fields) const {
    fields.emplace_back(std::string(web::CSRF_FIELD_NAME), web::mask_csrf_secret(m_secret));
    return http_post_form(m_port, path, fields,
                          {{"Cookie", std::string(web::CSRF_COOKIE_NAME) + "=" + m_secret}});
}

bool is_acknowledged(const HttpReply& reply) {
    return reply.status == 302 || reply.status == 303;
}

HeaderList scale_template_fields(const std::string& name) {
    return {{"name", name},
            {"threshold_1_percent", "90"},
            {"threshold_2_percent", "80"},
            {"threshold_3_percent", "65"},
            {"threshold_4_percent", "50"},
            {"point_step", "1.00"},
            {"default_max_points", ""}};
}

std::string scale_template_path(std::int64_t id) {
    return "/notenschluessel/" + std::to_string(id) + "/";
}

std::optional<std::int64_t> scale_template_id(const std::filesystem::path& database,
                                              const std::string& name) {
    SQLite::Database db(database, SQLite::OPEN_READONLY, 5000);
    SQLite::Statement query(db, "SELECT id FROM grades_gradescaletemplate WHERE name = ?");
    query.bind(1, name);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getInt64();
}

std::string integrity_check(const std::filesystem::path& database) {
    SQLite::Database db(database, SQLite::OPEN_READONLY, 5000);
    return db.execAndGet("PRAGMA integrity_check").getString();
}

bool history_has_new_value(const std::filesystem::path& database, const std::string& value) {
    SQLite::Database db(database, SQLite::OPEN_READONLY, 5000);
    SQLite::Statement query(db, "SELECT count(*) FROM grades_changelog WHERE new_value = ?");
    query.bind(1, value);
    query.executeStep();
    return query.getColumn(0).getInt() > 0;
}

}  // namespace pennrix::test
