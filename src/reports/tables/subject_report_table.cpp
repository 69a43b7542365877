#include <map>

#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "reports/tables/builders.h"

namespace pennrix::reports {

namespace {

std::string categories_text(const std::vector<records::GradeCategory>& categories) {
    std::string text;
    for (const auto& category : categories) {
        // A category "Test" with weight 2.00 starts with "Test (" and ends with ", Gewicht 2.00)";
        // a comma separates it from the next one.
        text += (text.empty() ? "" : ", ") + category.name + " (" +
                std::string(records::entry_type_label(category.entry_type)) + ", Gewicht " +
                category.weight.str() + ")";
    }
    return text;
}

// The header of the subject list's active students as downloads show it.
class DownloadSubjectHeaders : public TableSink {
  public:
    explicit DownloadSubjectHeaders(TableSink& next) : m_next(next) {}
    void begin(const std::vector<std::string>& headers) override {
        std::vector<std::string> renamed = headers;
        renamed[4] = "Aktive Schüler";
        m_next.begin(renamed);
    }
    bool row(const TableRow& row) override { return m_next.row(row); }
    void end() override { m_next.end(); }

  private:
    TableSink& m_next;
};

}  // namespace

void write_subject_download_for(db::Connection& db, const ReportFilter& filter, TableSink& sink) {
    DownloadSubjectHeaders renamed(sink);
    write_subject_report_for(db, filter, renamed);
}

void write_subject_download(db::Connection& db, TableSink& sink) {
    write_subject_download_for(db, ReportFilter{}, sink);
}

void write_subject_report(db::Connection& db, TableSink& sink) {
    write_subject_report_for(db, ReportFilter{}, sink);
}

void write_subject_report_for(db::Connection& db, const ReportFilter& filter, TableSink& sink) {
    std::map<std::int64_t, std::string> year_names;
    for (const auto& year : records::SchoolYearRepository(db).list()) {
        year_names[year.id] = year.name;
    }
    std::map<std::int64_t, std::int64_t> active_students;  // by class
    for (const auto& student : records::StudentRepository(db).list()) {
        if (student.is_active && student.school_class_id)
            ++active_students[*student.school_class_id];
    }
    std::map<std::int64_t, std::vector<records::GradeCategory>> categories;  // by subject, by name
    for (auto& category : records::GradeCategoryRepository(db).list()) {
        categories[category.class_group_id].push_back(std::move(category));
    }
    std::map<std::int64_t, std::int64_t> assessments;  // by subject
    for (const auto& assessment : records::AssessmentRepository(db).list()) {
        ++assessments[assessment.class_group_id];
    }

    sink.begin({"Schuljahr", "Klasse", "Fach", "Aktives Halbjahr", "Aktive Schueler", "Kategorien",
                "Leistungen"});
    for (const auto& group : records::ClassGroupRepository(db).list()) {
        if (!filter.includes(group))
            continue;
        std::int64_t students = group.school_class_id ? active_students[*group.school_class_id] : 0;
        if (!sink.row({year_names[group.school_year_id], group.name, group.subject,
                       std::string(records::term_label(group.active_term)), students,
                       categories_text(categories[group.id]), assessments[group.id]}))
            return;
    }
    sink.end();
}

}  // namespace pennrix::reports
