// A real server over a fresh grade book, with a browser-like session: cookies, the form token,
// urlencoded and multipart posts, and direct access to the records for setting up and checking.
#pragma once

#include "db/connection.h"

#include <memory>
#include <string>

#include "config/settings.h"
#include "records/grading.h"
#include "records/school_structure.h"
#include "shell_server.h"
#include "support/test_files.h"

namespace pennrix::test {

class GradeBookSession {
  public:
    explicit GradeBookSession(bool demo_mode = false);

    const config::Settings& settings() const { return m_server->settings(); }
    int port() const { return m_server->port(); }
    db::Connection& db() { return *m_db; }

    // GET with the session's cookies; the reply's cookies are kept.
    HttpReply get(const std::string& path);
    // POST with the form token of a page fetched before (without one, the form page at the
    // same path is fetched first, as a browser would have).
    HttpReply post(const std::string& path, HeaderList fields);
    HttpReply post_multipart(const std::string& path, MultipartBuilder body);
    // The flash messages the next page shows, as "level: text" lines.
    std::vector<std::string> messages();

    // Records: a school year "2025/26" with a class, subjects, students.
    records::SchoolClass add_class(const std::string& name = "3A");
    records::ClassGroup add_subject(const records::SchoolClass& school_class,
                                    const std::string& subject,
                                    records::Term term = records::Term::FIRST);
    records::Student add_student(const records::SchoolClass& school_class,
                                 const std::string& first_name, const std::string& last_name);
    records::GradeCategory add_category(const records::ClassGroup& group, const std::string& name,
                                        records::EntryType type = records::EntryType::NOTE,
                                        const std::string& weight = "1.00");
    records::Assessment add_assessment(const records::GradeCategory& category,
                                       const std::string& title, const std::string& date,
                                       records::Term term = records::Term::FIRST);
    // A result: value as text ("2.0"), or a participation symbol for such a category.
    records::Grade add_grade(const records::Student& student, const records::Assessment& assessment,
                             const std::string& value, const std::string& comment = "");

  private:
    std::string token(const std::string& form_page);
    void keep(const HttpReply& reply);

    pennrix::testing::TempDir m_folder;
    std::unique_ptr<ShellServer> m_server;
    std::unique_ptr<db::Connection> m_db;
    std::string m_cookies;
    std::string m_token;
    std::int64_t m_school_year_id = 0;
};

}  // namespace pennrix::test
