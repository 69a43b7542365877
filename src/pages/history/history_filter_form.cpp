#include "pages/history/history_filter_form.h"

#include <map>

#include <nlohmann/json.hpp>

#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::pages::history {

namespace {

using nlohmann::ordered_json;

std::string given(const HistoryFilters& filters, std::string_view name) {
    for (const auto& [key, value] : filters.query) {
        if (key == name)
            return value.text;
    }
    return {};
}

ordered_json choice(std::string value, std::string label, const std::string& chosen) {
    bool selected = value == chosen;
    return {{"value", std::move(value)}, {"label", std::move(label)}, {"selected", selected}};
}

struct Choices {
    ordered_json list = ordered_json::array();
    bool offers_chosen = false;

    void add(std::int64_t id, std::string label, const std::string& chosen) {
        std::string value = std::to_string(id);
        offers_chosen = offers_chosen || value == chosen;
        list.push_back(choice(std::move(value), std::move(label), chosen));
    }
};

// A chosen filter that no list offers (a student picked from a link, without the class).
void keep_fixed(ordered_json& fixed, const char* name, const std::string& chosen,
                const Choices& choices, std::string label) {
    if (chosen.empty() || choices.offers_chosen)
        return;
    fixed.push_back({{"name", name}, {"value", chosen}, {"label", std::move(label)}});
}

}  // namespace

ordered_json history_filter_form(db::Connection& db, const HistoryFilters& filters) {
    const auto& search = filters.search;
    std::map<std::int64_t, std::string> year_names;
    for (const auto& year : records::SchoolYearRepository(db).list())
        year_names[year.id] = year.name;

    std::string chosen_class = given(filters, FILTER_CLASS);
    Choices classes;
    for (const auto& school_class : records::SchoolClassRepository(db).list())
        classes.add(school_class.id,
                    year_names[school_class.school_year_id] + " · " + school_class.name,
                    chosen_class);

    std::string chosen_subject = given(filters, FILTER_SUBJECT);
    std::string chosen_student = given(filters, FILTER_STUDENT);
    Choices subjects;
    Choices students;
    if (search.school_class_id && classes.offers_chosen) {
        for (const auto& group :
             records::ClassGroupRepository(db).list_by_class(*search.school_class_id))
            subjects.add(group.id, group.subject, chosen_subject);
        for (const auto& student :
             records::StudentRepository(db).list_by_class(*search.school_class_id))
            students.add(student.id, student.last_name + ", " + student.first_name, chosen_student);
    }
    std::string chosen_assessment = given(filters, FILTER_ASSESSMENT);
    Choices assessments;
    if (search.class_group_id && subjects.offers_chosen) {
        for (const auto& assessment :
             records::AssessmentRepository(db).list_by_class_group(*search.class_group_id))
            assessments.add(assessment.id, assessment.title, chosen_assessment);
    }

    auto fixed = ordered_json::array();
    std::optional<records::ClassGroup> group;
    if (search.class_group_id)
        group = records::ClassGroupRepository(db).find(*search.class_group_id);
    keep_fixed(fixed, FILTER_SUBJECT, chosen_subject, subjects,
               "Fach: " + (group ? group->name + " · " + group->subject : chosen_subject));
    std::optional<records::Student> student;
    if (search.student_id)
        student = records::StudentRepository(db).find(*search.student_id);
    keep_fixed(
        fixed, FILTER_STUDENT, chosen_student, students,
        "Schüler: " + (student ? student->last_name + ", " + student->first_name : chosen_student));
    std::optional<records::Assessment> assessment;
    if (search.assessment_id)
        assessment = records::AssessmentRepository(db).find(*search.assessment_id);
    keep_fixed(fixed, FILTER_ASSESSMENT, chosen_assessment, assessments,
               "Leistung: " + (assessment ? assessment->title : chosen_assessment));

    std::string chosen_kind = given(filters, FILTER_KIND);
    auto kinds = ordered_json::array();
    kinds.push_back(choice("noten", "Noten", chosen_kind));
    kinds.push_back(choice("abschlussnoten", "Abschlussnoten", chosen_kind));
    kinds.push_back(choice("bearbeitungen", "Bearbeitungen", chosen_kind));
    kinds.push_back(choice("loeschungen", "Löschungen", chosen_kind));

    return {{"classes", classes.list},
            {"subjects", subjects.list},
            {"has_subjects", !subjects.list.empty()},
            {"students", students.list},
            {"has_students", !students.list.empty()},
            {"assessments", assessments.list},
            {"has_assessments", !assessments.list.empty()},
            {"kinds", kinds},
            {"from", given(filters, FILTER_FROM)},
            {"until", given(filters, FILTER_UNTIL)},
            {"text", given(filters, FILTER_TEXT)},
            {"fixed", fixed},
            {"has_fixed", !fixed.empty()}};
}

}  // namespace pennrix::pages::history
