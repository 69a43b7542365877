#include "services/rollover/plan.h"

#include <utf8proc.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/text.h"
#include "records/school_year_repository.h"

namespace pennrix::services {

namespace {

// Code points; bytes that are not UTF-8 count one each.
std::size_t character_count(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "Ä" (C3 84) counts
        // once, for its C3.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool year_name_taken(db::Connection& db, const std::string& name) {
    auto years = records::SchoolYearRepository(db).list();
    return std::any_of(years.begin(), years.end(),
                       [&](const records::SchoolYear& year) { return year.name == name; });
}

void check_year_name(db::Connection& db, const std::string& name,
                     std::vector<std::string>& messages) {
    if (name.empty()) {
        messages.push_back("Bitte einen Namen für das neue Schuljahr angeben.");
    } else if (character_count(name) > SCHOOL_YEAR_NAME_LENGTH) {
        messages.push_back(fmt::format("Der Name des Schuljahrs darf höchstens {} Zeichen haben.",
                                       SCHOOL_YEAR_NAME_LENGTH));
    } else if (year_name_taken(db, name)) {
        messages.push_back(fmt::format("Das Schuljahr {} existiert bereits.", name));
    }
}

void check_dates(const RolloverInput& input, RolloverPlan& plan) {
    if (input.starts_on.empty() || input.ends_on.empty()) {
        plan.messages.push_back("Bitte Beginn und Ende des neuen Schuljahrs angeben.");
        return;
    }
    auto starts_on = core::Date::parse_iso(input.starts_on);
    auto ends_on = core::Date::parse_iso(input.ends_on);
    if (!starts_on || !ends_on) {
        plan.messages.push_back(
            "Bitte Beginn und Ende als gültige Daten angeben (Jahr-Monat-Tag, etwa 2026-09-07).");
        return;
    }
    // Reached only when both dates parse, so the plan never holds one posted date without the
    // other.
    plan.year.starts_on = *starts_on;
    plan.year.ends_on = *ends_on;
}

void check_classes(const RolloverInput& input, RolloverPlan& plan) {
    std::vector<std::string> accepted;  // lower-cased new names
    for (const auto& choice : input.classes) {
        if (!choice.taken)
            continue;
        // Trimmed before the checks, so a name of spaces counts as empty and outer spaces do not
        // use up the length limit.
        std::string name = core::trim(choice.posted_name);
        const std::string& old_name = choice.school_class.name;
        if (name.empty()) {
            plan.messages.push_back(
                fmt::format("Bitte einen neuen Namen für {} angeben.", old_name));
            continue;
        }
        if (character_count(name) > CLASS_NAME_LENGTH) {
            plan.messages.push_back(
                fmt::format("Der neue Name für {} darf höchstens {} Zeichen haben.", old_name,
                            CLASS_NAME_LENGTH));
            continue;
        }
        // Duplicates are found regardless of case: after "5a", a posted "5A" is reported. The
        // first of the two stays in the transfers, with its spelling as posted.
        std::string lower = unicode_lower(name);
        if (std::find(accepted.begin(), accepted.end(), lower) != accepted.end()) {
            plan.messages.push_back(fmt::format("Der Klassenname {} ist doppelt vergeben.", name));
            continue;
        }
        accepted.push_back(lower);
        plan.transfers.push_back({choice.school_class, name});
    }
}

}  // namespace

// Maps one code point at a time, so the result can differ from the input in byte length. The
// remaining length is passed along, which means the text needs no terminating zero.
std::string unicode_lower(std::string_view text) {
    std::string lower;
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t code_point = 0;
        auto length = utf8proc_iterate(bytes, remaining, &code_point);
        // An error comes back as a negative length. Setting it to 1 moves the loop past the bad
        // byte; otherwise the pointer would step backwards.
        if (length <= 0) {  // not UTF-8: keep the byte as it is
            lower.push_back(static_cast<char>(*bytes));
            length = 1;
        } else {
            // Four bytes are the longest UTF-8 form of a code point.
            utf8proc_uint8_t encoded[4];
            auto written = utf8proc_encode_char(utf8proc_tolower(code_point), encoded);
            lower.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
        }
        bytes += length;
        remaining -= length;
    }
    return lower;
}

RolloverPlan plan_rollover(db::Connection& db, const RolloverInput& input) {
    RolloverPlan plan;
    plan.year.name = input.year_name;
    plan.year.is_active = true;
    check_year_name(db, input.year_name, plan.messages);
    check_dates(input, plan);
    check_classes(input, plan);
    return plan;
}

}  // namespace pennrix::services
