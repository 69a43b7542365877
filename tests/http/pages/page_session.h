// A teacher's browser against a real server: keeps the cookies, sends the form token with every
// POST, and opens the same database file to set up and check records.
#pragma once

#include "db/connection.h"

#include <functional>
#include <memory>
#include <string>

#include "config/settings.h"
#include "core/date_time.h"
#include "core/decimal.h"
#include "http/shell_server.h"
#include "records/grading.h"
#include "records/school_structure.h"
#include "support/test_files.h"

namespace pennrix::test {

class PageSession {
  public:
    // In demo mode when asked, as the public demo runs.
    explicit PageSession(bool demo_mode = false);
    // Local-mode settings changed by `adjust` before the server starts.
    explicit PageSession(const std::function<void(config::Settings&)>& adjust);

    HttpReply get(const std::string& path);
    // Adds the form token; the fields go as posted.
    HttpReply post(const std::string& path, HeaderList fields);
    // A multipart form with the form token, the fields and one file.
    HttpReply post_file(const std::string& path, const HeaderList& fields,
                        const std::string& file_field, const std::string& content);
    // The messages a page shows, in order ("success: Einstellungen gespeichert.").
    std::vector<std::string> messages_of(const HttpReply& reply) const;
    // Follows a redirect once and gives the flash messages of the page it leads to.
    std::vector<std::string> messages_after(const HttpReply& redirect);

    db::Connection& db() { return *m_db; }
    const ShellServer& server() const { return *m_server; }
    std::int64_t count(const std::string& table);

    // Builders that store records with defaults.
    records::SchoolYear add_year(const std::string& name, const std::string& starts_on,
                                 bool active = false);
    records::SchoolClass add_class(const records::SchoolYear& year, const std::string& name);
    records::ClassGroup add_subject(const records::SchoolClass& school_class,
                                    const std::string& subject,
                                    records::Term active_term = records::Term::FIRST);
    records::Student add_student(const records::SchoolClass& school_class,
                                 const std::string& last_name, const std::string& first_name,
                                 bool active = true);
    records::GradeCategory add_category(const records::ClassGroup& group, const std::string& name,
                                        records::EntryType type, const std::string& weight = "1");
    records::Assessment add_assessment(const records::GradeCategory& category,
                                       const std::string& title, records::Term term,
                                       const std::string& max_points = "");
    records::GradeScaleTemplate add_template(const std::string& name, bool is_default,
                                             const std::string& default_max_points = "");
    records::Grade set_grade(const records::Assessment& assessment, const records::Student& student,
                             const std::string& value, const std::string& points = "",
                             const std::string& symbol = "");

  private:
    void remember(const HttpReply& reply);

    pennrix::testing::TempDir m_folder;
    std::unique_ptr<ShellServer> m_server;
    std::unique_ptr<db::Connection> m_db;
    std::string m_cookies;
    std::string m_token;
};

core::Decimal dec(const std::string& text);

// Whether a page's body holds the text.
inline bool contains(const std::string& body, const std::string& text) {
    return body.find(text) != std::string::npos;
}

}  // namespace pennrix::test
