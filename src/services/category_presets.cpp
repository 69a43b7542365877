#include "services/category_presets.h"

#include <algorithm>
#include <optional>

#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "services/default_template.h"

namespace pennrix::services {

namespace {

const CategoryPreset* find_preset(std::string_view key) {
    auto found = std::find_if(CATEGORY_PRESETS.begin(), CATEGORY_PRESETS.end(),
                              [key](const CategoryPreset& preset) { return preset.key == key; });
    return found == CATEGORY_PRESETS.end() ? nullptr : &*found;
}

}  // namespace

std::vector<std::string> default_category_presets() {
    std::vector<std::string> keys;
    for (const auto& preset : CATEGORY_PRESETS)
        keys.emplace_back(preset.key);
    return keys;
}

void create_category_presets(db::Connection& db, const records::ClassGroup& class_group,
                             const std::vector<std::string>& selected_presets) {
    records::GradeCategoryRepository categories(db);
    std::optional<records::GradeScaleTemplate> default_scale = default_template(db);
    auto existing = categories.list_by_class_group(class_group.id);
    for (const auto& key : selected_presets) {
        const CategoryPreset* preset = find_preset(key);
        if (preset == nullptr)
            continue;
        bool present = std::any_of(existing.begin(), existing.end(), [&](const auto& category) {
            return category.name == preset->name;
        });
        if (present)
            continue;
        records::GradeCategory category;
        category.class_group_id = class_group.id;
        category.name = std::string(preset->name);
        category.weight = *core::Decimal::parse(preset->weight);
        category.entry_type = preset->entry_type;
        category.is_active = true;
        if (preset->entry_type == records::EntryType::POINTS && default_scale)
            category.grade_scale_template_id = default_scale->id;
        categories.save(category);
        existing.push_back(category);
    }
}

}  // namespace pennrix::services
