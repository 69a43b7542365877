#include "grade_book_session.h"

#include "db/target.h"

#include <regex>

#include <nlohmann/json.hpp>

#include "core/date_time.h"
#include "core/decimal.h"
#include "db/connection.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "web/context.h"

namespace pennrix::test {

GradeBookSession::GradeBookSession(bool demo_mode) : m_folder("pennrix-grade-book") {
    auto settings = local_settings(m_folder.path());
    settings.demo_mode = demo_mode;
    m_server = std::make_unique<ShellServer>(settings, [](web::Router& router) {
        // The pages send the teacher back to the class workspace. Where the program has no
        // workspace page yet, a plain page stands in so that those redirects resolve.
        if (!router.contains("school_class_detail")) {
            router.add("school_class_detail", "/klassen/<int:school_class_id>/",
                       web::MethodRule::Any, [](web::RequestContext& context) {
                           return context.render("grades/dashboard.html", {{"title", "Klasse"}});
                       });
        }
    });
    m_db = db::open_connection(db::database_target(settings));
}

// A reply without a token field, such as a redirect, leaves the old token in place; a page with
// one replaces it.
void GradeBookSession::keep(const HttpReply& reply) {
    m_cookies = merge_cookies(m_cookies, reply);
    static const std::regex pattern(R"re(name="csrf_token" value="([A-Za-z0-9]+)")re");
    std::smatch match;
    if (std::regex_search(reply.body, match, pattern))
        m_token = match[1];
}

// Fetches the page only while no token is known. The first post to a path thus makes two requests,
// a GET and the POST, and later ones just the POST. If the page has no token field, the result is
// empty.
std::string GradeBookSession::token(const std::string& form_page) {
    if (m_token.empty())
        get(form_page);  // as a browser does: the form page hands out the token
    return m_token;
}

HttpReply GradeBookSession::get(const std::string& path) {
    auto reply = http_get(m_server->port(), path, {{"Cookie", m_cookies}});
    keep(reply);
    return reply;
}

HttpReply GradeBookSession::post(const std::string& path, HeaderList fields) {
    // Has to stay a statement before the request: token() may fetch a page and change m_cookies,
    // and the post must carry the cookie that belongs to the token.
    fields.emplace_back("csrf_token", token(path));
    auto reply = http_post_form(m_server->port(), path, fields, {{"Cookie", m_cookies}});
    keep(reply);
    return reply;
}

HttpReply GradeBookSession::post_multipart(const std::string& path, MultipartBuilder body) {
    // The builder is a copy, so the caller's one stays without a token. The field is added before
    // content_type() and body() are read, so both describe the finished form.
    body.field("csrf_token", token(path));
    auto reply = http_request(
        m_server->port(),
        HttpCall("POST", path, {{"Cookie", m_cookies}, {"Content-Type", body.content_type()}},
                 body.body()));
    keep(reply);
    return reply;
}

// Opens the dashboard and turns data-level="info">Text</li> into "info: Text". The text is the raw
// HTML, with any entities still escaped. No messages give an empty list.
std::vector<std::string> GradeBookSession::messages() {
    // Kept in a variable because the regex iterators point into its body.
    auto page = get("/");
    static const std::regex pattern(R"re(data-level="([a-z]+)">([^<]*)</li>)re");
    std::vector<std::string> found;
    for (std::sregex_iterator it(page.body.begin(), page.body.end(), pattern), end; it != end;
         ++it) {
        found.push_back((*it)[1].str() + ": " + (*it)[2].str());
    }
    return found;
}

// The first call also creates the school year, and later classes share it; an id of 0 means there
// is none yet. save() fills in the id, which is why it is read only afterwards.
records::SchoolClass GradeBookSession::add_class(const std::string& name) {
    if (m_school_year_id == 0) {
        records::SchoolYear year;
        year.name = "2025/26";
        year.starts_on = *core::Date::parse_iso("2025-09-01");
        year.ends_on = *core::Date::parse_iso("2026-07-03");
        year.is_active = true;
        records::SchoolYearRepository(*m_db).save(year);
        m_school_year_id = year.id;
    }
    records::SchoolClass school_class;
    school_class.school_year_id = m_school_year_id;
    school_class.name = name;
    records::SchoolClassRepository(*m_db).save(school_class);
    return school_class;
}

// The term set here is the subject's active one. Assessments carry their own term, and nothing
// here keeps the two equal.
records::ClassGroup GradeBookSession::add_subject(const records::SchoolClass& school_class,
                                                  const std::string& subject, records::Term term) {
    records::ClassGroup group;
    group.school_class_id = school_class.id;
    group.subject = subject;
    group.active_term = term;
    records::ClassGroupRepository(*m_db).save(group);
    return group;
}

records::Student GradeBookSession::add_student(const records::SchoolClass& school_class,
                                               const std::string& first_name,
                                               const std::string& last_name) {
    records::Student student;
    student.school_class_id = school_class.id;
    student.first_name = first_name;
    student.last_name = last_name;
    records::StudentRepository(*m_db).save(student);
    return student;
}

records::GradeCategory GradeBookSession::add_category(const records::ClassGroup& group,
                                                      const std::string& name,
                                                      records::EntryType type,
                                                      const std::string& weight) {
    records::GradeCategory category;
    category.class_group_id = group.id;
    category.name = name;
    category.entry_type = type;
    // The weight must be text that parses as a decimal, such as "1.00"; the result is used without
    // a check.
    category.weight = *core::Decimal::parse(weight);
    records::GradeCategoryRepository(*m_db).save(category);
    return category;
}

records::Assessment GradeBookSession::add_assessment(const records::GradeCategory& category,
                                                     const std::string& title,
                                                     const std::string& date, records::Term term) {
    records::Assessment assessment;
    // Taken from the category, so the assessment and its category cannot end up in different
    // subjects.
    assessment.class_group_id = category.class_group_id;
    assessment.category_id = category.id;
    assessment.title = title;
    // Expects an ISO date such as "2025-10-01", again used without a check.
    assessment.date = *core::Date::parse_iso(date);
    assessment.term = term;
    records::AssessmentRepository(*m_db).save(assessment);
    return assessment;
}

records::Grade GradeBookSession::add_grade(const records::Student& student,
                                           const records::Assessment& assessment,
                                           const std::string& value, const std::string& comment) {
    records::Grade grade;
    grade.student_id = student.id;
    grade.assessment_id = assessment.id;
    // Participation symbols are tried first and stored as text; other text such as "2.0" is parsed
    // as a number. An empty value sets neither, which gives a result that has only its comment.
    if (records::participation_symbol_from_text(value)) {
        grade.participation_symbol = value;
    } else if (!value.empty()) {
        grade.value = core::Decimal::parse(value);
    }
    grade.comment = comment;
    records::GradeRepository(*m_db).save(grade);
    return grade;
}

}  // namespace pennrix::test
