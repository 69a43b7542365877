#include "services/deletion/consequences.h"

#include <fmt/format.h>

#include "records/dependent_counts.h"

namespace pennrix::services {

std::string count_label(std::int64_t count, std::string_view singular, std::string_view plural) {
    // Both nouns are passed whole because German plurals share no common ending: Fach and Fächer,
    // Note and Noten.
    return fmt::format("{} {}", count, count == 1 ? singular : plural);
}

std::vector<std::string> class_consequences(db::Connection& db, std::int64_t class_id) {
    auto counts = records::count_dependents_of_class(db, class_id);
    return {count_label(counts.students, "Schüler", "Schüler"),
            count_label(counts.subjects, "Fach", "Fächer"),
            count_label(counts.assessments, "Leistung", "Leistungen"),
            count_label(counts.grades, "Note", "Noten")};
}

std::vector<std::string> subject_consequences(db::Connection& db, std::int64_t group_id) {
    auto counts = records::count_dependents_of_subject(db, group_id);
    return {count_label(counts.categories, "Kategorie", "Kategorien"),
            count_label(counts.assessments, "Leistung", "Leistungen"),
            count_label(counts.grades, "Note", "Noten"),
            count_label(counts.final_grades, "Abschlussnote", "Abschlussnoten")};
}

std::vector<std::string> category_consequences(db::Connection& db, std::int64_t category_id) {
    auto counts = records::count_dependents_of_category(db, category_id);
    return {count_label(counts.assessments, "Leistung", "Leistungen"),
            count_label(counts.grades, "Note", "Noten")};
}

std::vector<std::string> assessment_consequences(db::Connection& db, std::int64_t assessment_id) {
    return {count_label(records::count_entered_grades(db, assessment_id), "eingetragene Note",
                        "eingetragene Noten")};
}

std::vector<std::string> student_consequences(db::Connection& db, std::int64_t student_id) {
    auto counts = records::count_dependents_of_student(db, student_id);
    return {count_label(counts.grades, "Note", "Noten"),
            count_label(counts.final_grades, "Abschlussnote", "Abschlussnoten"),
            count_label(counts.observations, "Beobachtung", "Beobachtungen")};
}

std::vector<std::string> template_consequences(db::Connection& db, std::int64_t template_id) {
    return {count_label(records::count_categories_using_template(db, template_id),
                        "Kategorie verliert", "Kategorien verlieren") +
            " diese Vorlage (bestehende Leistungen behalten ihre Notengrenzen)"};
}

std::optional<std::string> school_year_blocked(db::Connection& db, std::int64_t year_id) {
    auto counts = records::count_dependents_of_year(db, year_id);
    if (counts.classes > 0) {
        return fmt::format(
            "Das Schuljahr enthält noch {}. Lösche zuerst die Klassen, dann das Schuljahr.",
            count_label(counts.classes, "Klasse", "Klassen"));
    }
    if (counts.subjects > 0) {
        // Only subjects without a class (from an import of older data) are left.
        return fmt::format(
            "Das Schuljahr enthält noch {} ohne Klasse. Lösche zuerst diese Fächer, dann das "
            "Schuljahr.",
            count_label(counts.subjects, "Fach", "Fächer"));
    }
    return std::nullopt;
}

}  // namespace pennrix::services
