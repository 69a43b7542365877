// The standard grading categories a new subject can start with, created in one step.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "records/choices.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

struct CategoryPreset {
    std::string_view key;     // "exam"
    std::string_view name;    // "Schularbeit"
    std::string_view weight;  // "3.00"
    records::EntryType entry_type;
    std::string_view label;  // the checkbox text
};

// In the order the checkboxes are offered.
inline constexpr std::array<CategoryPreset, 4> CATEGORY_PRESETS = {{
    {"exam", "Schularbeit", "3.00", records::EntryType::POINTS, "Schularbeit · Punkte · Gewicht 3"},
    {"test", "Test", "2.00", records::EntryType::POINTS, "Test · Punkte · Gewicht 2"},
    {"participation", "Mitarbeit", "1.00", records::EntryType::PARTICIPATION,
     "Mitarbeit · +/+~/~/~-/- · Gewicht 1"},
    {"homework", "Hausübung", "1.00", records::EntryType::NOTE, "Hausübung · Note · Gewicht 1"},
}};

// Every preset is ticked when a form first offers them.
std::vector<std::string> default_category_presets();

// Creates the preset categories of the given keys (in the order given) that the subject does not
// have by name yet; unknown keys are skipped, existing categories stay as they are. The two
// points presets take the default grade scale template when there is one.
void create_category_presets(db::Connection& db, const records::ClassGroup& class_group,
                             const std::vector<std::string>& selected_presets);

}  // namespace pennrix::services
