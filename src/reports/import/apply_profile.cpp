#include "reports/import/apply_profile.h"

#include "core/text.h"
#include "records/school_profile_repository.h"

namespace pennrix::reports {

namespace {

// The text under `key`, or the empty text when the key is missing or holds no text.
std::string text_of(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return "";
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return "";
    return found->get<std::string>();
}

// The pointer leads into `data` and is valid as long as that is. Entries that are no objects do
// not count as owners, since `text_of` gives the empty text for them.
const nlohmann::json* first_owner(const nlohmann::json& data) {
    auto memberships = data.find("memberships");
    if (memberships == data.end() || !memberships->is_array() || memberships->empty())
        return nullptr;
    for (const auto& membership : *memberships) {
        if (text_of(membership, "role") == "owner")
            return &membership;
    }
    return &memberships->front();
}

bool ends_with(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void apply_organization(records::SchoolProfile& profile, const nlohmann::json& data) {
    const nlohmann::json* owner = first_owner(data);
    nlohmann::json user = owner != nullptr && owner->is_object() && owner->contains("user")
                              ? (*owner)["user"]
                              : nlohmann::json::object();
    profile.teacher_first_name = text_of(user, "first_name");
    profile.teacher_last_name = text_of(user, "last_name");

    std::string name = data.contains("organization") ? text_of(data["organization"], "name") : "";
    // The trim removes the joining space when a name is missing: "" and "Beispiel" give
    // "Beispiel", which can then match the organisation's name.
    std::string full_name =
        core::trim(profile.teacher_first_name + " " + profile.teacher_last_name);
    // "Nordschule Organisation" is passed over, and the school name already loaded stays.
    if (!name.empty() && name != full_name && !ends_with(name, " Organisation"))
        profile.school_name = name;
}

}  // namespace

void apply_profile(db::Connection& db, const nlohmann::json& data) {
    records::SchoolProfileRepository profiles(db);
    records::SchoolProfile profile = profiles.load();
    auto own = data.find("school_profile");
    if (own != data.end()) {
        profile.school_name = text_of(*own, "school_name");
        profile.teacher_first_name = text_of(*own, "teacher_first_name");
        profile.teacher_last_name = text_of(*own, "teacher_last_name");
    } else {
        apply_organization(profile, data);
    }
    profiles.save(profile);
}

}  // namespace pennrix::reports
