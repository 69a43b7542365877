#include "page_session.h"

#include <nlohmann/json.hpp>

#include <regex>

#include "db/connection.h"
#include "db/target.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::test {

// A typing error in a test's number ends in an exception that names the text, instead of reading
// an empty result.
core::Decimal dec(const std::string& text) {
    auto value = core::Decimal::parse(text);
    if (!value)
        throw std::invalid_argument("not a decimal: " + text);
    return *value;
}

namespace {

config::Settings session_settings(const std::filesystem::path& folder,
                                  const std::function<void(config::Settings&)>& adjust) {
    auto settings = local_settings(folder);
    adjust(settings);
    return settings;
}

}  // namespace

PageSession::PageSession(bool demo_mode)
    : PageSession([demo_mode](config::Settings& settings) { settings.demo_mode = demo_mode; }) {}

PageSession::PageSession(const std::function<void(config::Settings&)>& adjust)
    : m_server(std::make_unique<ShellServer>(session_settings(m_folder.path(), adjust))),
      m_db(db::open_connection(db::database_target(m_server->settings()))) {
    auto page = get("/notenschluessel/neu/");
    std::smatch match;
    std::regex pattern(R"re(name="csrf_token" value="([A-Za-z0-9]+)")re");
    if (!std::regex_search(page.body, match, pattern))
        throw std::runtime_error("no form token on the template form");
    m_token = match[1];
}

void PageSession::remember(const HttpReply& reply) {
    m_cookies = merge_cookies(m_cookies, reply);
}

HttpReply PageSession::get(const std::string& path) {
    // Redirects are not followed, so tests can check the 302 and its Location themselves.
    auto reply = m_server->get(path, {{"Cookie", m_cookies}});
    remember(reply);
    return reply;
}

HttpReply PageSession::post(const std::string& path, HeaderList fields) {
    // The fields are a copy, so adding the token leaves the caller's list unchanged and the same
    // list can be posted again.
    fields.emplace_back("csrf_token", m_token);
    auto reply = m_server->post(path, fields, {{"Cookie", m_cookies}});
    remember(reply);
    return reply;
}

HttpReply PageSession::post_file(const std::string& path, const HeaderList& fields,
                                 const std::string& file_field, const std::string& content) {
    MultipartBuilder body;
    body.field("csrf_token", m_token);
    for (const auto& [name, value] : fields)
        body.field(name, value);
    body.file(file_field, "upload.zip", "application/zip", content);
    auto reply = http_request(m_server->port(),
                              {"POST",
                               path,
                               {{"Cookie", m_cookies}, {"Content-Type", body.content_type()}},
                               body.body()});
    remember(reply);
    return reply;
}

// Each message becomes "level: text". An item with data-level="success" and the text "Beobachtung
// wurde gelöscht." gives "success: Beobachtung wurde gelöscht.". The text ends at the next tag,
// and HTML entities stay as they are.
std::vector<std::string> PageSession::messages_of(const HttpReply& reply) const {
    std::vector<std::string> found;
    std::regex pattern(R"re(data-level="([a-z]+)">([^<]*)</li>)re");
    for (std::sregex_iterator it(reply.body.begin(), reply.body.end(), pattern), end; it != end;
         ++it) {
        found.push_back((*it)[1].str() + ": " + (*it)[2].str());
    }
    return found;
}

// Fetches the page the redirect points to and reads the messages there. A reply without a Location
// header gives an empty list and sends no request.
std::vector<std::string> PageSession::messages_after(const HttpReply& redirect) {
    auto location = redirect.header("Location");
    if (!location)
        return {};
    return messages_of(get(*location));
}

std::int64_t PageSession::count(const std::string& table) {
    // The table name comes from the test itself, never from data.
    auto query = m_db->prepare("SELECT COUNT(*) FROM " + table);
    query->step();
    return query->int64(0);
}

records::SchoolYear PageSession::add_year(const std::string& name, const std::string& starts_on,
                                          bool active) {
    records::SchoolYear year;
    year.name = name;
    year.starts_on = *core::Date::parse_iso(starts_on);
    // The year starts and ends on the same day. Tests that post the edit form rely on this when
    // they want the dates unchanged.
    year.ends_on = year.starts_on;
    year.is_active = active;
    records::SchoolYearRepository(*m_db).save(year);
    return year;
}

records::SchoolClass PageSession::add_class(const records::SchoolYear& year,
                                            const std::string& name) {
    records::SchoolClass school_class;
    school_class.school_year_id = year.id;
    school_class.name = name;
    records::SchoolClassRepository(*m_db).save(school_class);
    return school_class;
}

records::ClassGroup PageSession::add_subject(const records::SchoolClass& school_class,
                                             const std::string& subject,
                                             records::Term active_term) {
    records::ClassGroup group;
    group.school_class_id = school_class.id;
    // School year and class name are copied from the class into the subject, so the class must
    // have been saved before.
    group.school_year_id = school_class.school_year_id;
    group.name = school_class.name;
    group.subject = subject;
    group.active_term = active_term;
    records::ClassGroupRepository(*m_db).save(group);
    return group;
}

records::Student PageSession::add_student(const records::SchoolClass& school_class,
                                          const std::string& last_name,
                                          const std::string& first_name, bool active) {
    records::Student student;
    student.school_class_id = school_class.id;
    student.last_name = last_name;
    student.first_name = first_name;
    student.is_active = active;
    records::StudentRepository(*m_db).save(student);
    return student;
}

records::GradeCategory PageSession::add_category(const records::ClassGroup& group,
                                                 const std::string& name, records::EntryType type,
                                                 const std::string& weight) {
    records::GradeCategory category;
    category.class_group_id = group.id;
    category.name = name;
    category.entry_type = type;
    // The text is brought to the fixed number of decimal places for weights before it is saved.
    category.weight = dec(weight).quantize(records::WEIGHT_PLACES);
    records::GradeCategoryRepository(*m_db).save(category);
    return category;
}

records::Assessment PageSession::add_assessment(const records::GradeCategory& category,
                                                const std::string& title, records::Term term,
                                                const std::string& max_points) {
    records::Assessment assessment;
    assessment.class_group_id = category.class_group_id;
    assessment.category_id = category.id;
    assessment.title = title;
    // The date is the same for each assessment and follows neither the term nor the school year.
    assessment.date = *core::Date::parse_iso("2026-10-05");
    assessment.term = term;
    // An empty text means no maximum. It must not reach dec(), which would throw.
    if (!max_points.empty())
        assessment.max_points = dec(max_points).quantize(records::POINTS_PLACES);
    records::AssessmentRepository(*m_db).save(assessment);
    return assessment;
}

records::GradeScaleTemplate PageSession::add_template(const std::string& name, bool is_default,
                                                      const std::string& default_max_points) {
    records::GradeScaleTemplate scale;
    scale.name = name;
    scale.is_default = is_default;
    // The thresholds are the same for each template and fall from 95 to 55 percent. Templates from
    // here differ in name, default flag and maximum points.
    scale.threshold_1_percent = dec("95.00");
    scale.threshold_2_percent = dec("85.00");
    scale.threshold_3_percent = dec("70.00");
    scale.threshold_4_percent = dec("55.00");
    scale.point_step = dec("0.50");
    if (!default_max_points.empty())
        scale.default_max_points = dec(default_max_points).quantize(records::POINTS_PLACES);
    records::GradeScaleTemplateRepository(*m_db).save(scale);
    return scale;
}

records::Grade PageSession::set_grade(const records::Assessment& assessment,
                                      const records::Student& student, const std::string& value,
                                      const std::string& points, const std::string& symbol) {
    records::GradeRepository grades(*m_db);
    // A second call for the same student and assessment continues with the existing grade instead
    // of adding another row.
    records::Grade grade = grades.find_or_create(student.id, assessment.id).record;
    // An empty value or empty points leave what the grade already holds, so a later call cannot
    // clear them. The symbol below is always overwritten, even with an empty one.
    if (!value.empty())
        grade.value = dec(value).quantize(records::GRADE_VALUE_PLACES);
    if (!points.empty())
        grade.points = dec(points).quantize(records::POINTS_PLACES);
    grade.participation_symbol = symbol;
    grades.save(grade);
    return grade;
}

}  // namespace pennrix::test
