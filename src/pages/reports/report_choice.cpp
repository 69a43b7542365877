#include "pages/reports/report_choice.h"

#include <algorithm>

#include "pages/workspace/workspace_selection.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"

namespace pennrix::pages {

namespace {

template <class Record>
const Record* by_id(const std::vector<Record>& records, std::optional<std::int64_t> id) {
    if (!id)
        return nullptr;
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const Record& record) { return record.id == *id; });
    return found == records.end() ? nullptr : &*found;
}

const records::SchoolYear* default_year(const std::vector<records::SchoolYear>& years) {
    auto active = std::find_if(years.begin(), years.end(),
                               [](const records::SchoolYear& year) { return year.is_active; });
    if (active != years.end())
        return &*active;
    return years.empty() ? nullptr : &years.front();
}

}  // namespace

ReportChoice report_choice(db::Connection& db, const web::FormData& query) {
    ReportChoice choice;
    choice.years = records::SchoolYearRepository(db).list();
    const records::SchoolYear* year =
        by_id(choice.years, workspace::parse_id(query.get("schuljahr")));
    if (year == nullptr)
        year = default_year(choice.years);
    choice.term = "gesamt";
    choice.term_label = "Gesamt";
    const std::string halbjahr = query.get_or("halbjahr", "");
    if (halbjahr == "1" || halbjahr == "2") {
        choice.term = halbjahr;
        choice.filter.term = halbjahr == "1" ? records::Term::FIRST : records::Term::SECOND;
        choice.term_label = std::string(records::term_label(*choice.filter.term));
    }
    if (year == nullptr) {
        // No school year at all: nothing to choose, and nothing to report.
        choice.filter.school_year_id = 0;
        return choice;
    }
    choice.filter.school_year_id = year->id;
    choice.year_name = year->name;

    choice.classes = records::SchoolClassRepository(db).list_by_year(year->id);
    if (const auto* school_class =
            by_id(choice.classes, workspace::parse_id(query.get("klasse")))) {
        choice.filter.school_class_id = school_class->id;
        choice.class_name = school_class->name;
    }
    for (const auto& group : records::ClassGroupRepository(db).list_by_year(year->id)) {
        if (!choice.filter.school_class_id ||
            group.school_class_id == choice.filter.school_class_id)
            choice.subjects.push_back(group.subject);
    }
    std::sort(choice.subjects.begin(), choice.subjects.end());
    choice.subjects.erase(std::unique(choice.subjects.begin(), choice.subjects.end()),
                          choice.subjects.end());
    const std::string fach = query.get_or("fach", "");
    if (std::binary_search(choice.subjects.begin(), choice.subjects.end(), fach))
        choice.filter.subject = fach;
    return choice;
}

web::UrlArgs ReportChoice::query() const {
    web::UrlArgs args;
    if (filter.school_year_id && !year_name.empty())
        args.emplace_back("schuljahr", *filter.school_year_id);
    if (filter.school_class_id)
        args.emplace_back("klasse", *filter.school_class_id);
    if (filter.subject)
        args.emplace_back("fach", *filter.subject);
    args.emplace_back("halbjahr", term);
    return args;
}

}  // namespace pennrix::pages
