#include "reports/archive/export_data.h"

#include "core/files.h"
#include "records/school_profile_repository.h"
#include "reports/archive/export_tables.h"
#include "reports/archive/json_values.h"
#include "reports/archive/zip_archive.h"
#include "reports/time_forms.h"

namespace pennrix::reports {

namespace {

nlohmann::ordered_json profile_object(SQLite::Database& db) {
    records::SchoolProfile profile = records::SchoolProfileRepository(db).load();
    return {{"school_name", profile.school_name},
            {"teacher_first_name", profile.teacher_first_name},
            {"teacher_last_name", profile.teacher_last_name},
            {"updated_at", json_date_time(profile.updated_at)}};
}

nlohmann::ordered_json table_records(SQLite::Database& db, const ExportTable& table) {
    auto list = nlohmann::ordered_json::array();
    records::read_table_rows(db, table.layout(), [&](records::TableRow& row) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < row.size(); ++i) {
            record[std::string(table.fields[i].column.name)] = json_value(row[i]);
        }
        list.push_back(std::move(record));
    });
    return list;
}

std::string last_path_component(const std::string& name) {
    auto separator = name.find_last_of('/');
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// The photo file of a stored name, unless the name leads outside the media folder.
std::optional<std::string> photo_bytes(const std::filesystem::path& media_root,
                                       const std::string& stored_name) {
    std::filesystem::path relative = std::filesystem::path(stored_name).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(media_root / relative, error))
        return std::nullopt;
    return core::read_file_bytes(media_root / relative);
}

}  // namespace

nlohmann::ordered_json export_data(SQLite::Database& db) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["school_profile"] = profile_object(db);
    for (const auto& table : export_tables()) {
        data[std::string(table.key)] = table_records(db, table);
    }
    return data;
}

WrittenPhotos write_student_photos(ZipWriter& archive, nlohmann::ordered_json& data,
                                   const std::filesystem::path& media_root) {
    WrittenPhotos written;
    for (auto& student : data["students"]) {
        const std::string& photo = student["photo"].get_ref<const std::string&>();
        if (photo.empty())
            continue;
        auto bytes = photo_bytes(media_root, photo);
        if (!bytes) {
            written.missing.push_back(photo);
            continue;
        }
        std::string member = "media/student_photos/" +
                             std::to_string(student["id"].get<std::int64_t>()) + "-" +
                             last_path_component(photo);
        archive.add(member, std::move(*bytes));
        student["photo_export_path"] = member;
        written.members.push_back(std::move(member));
    }
    return written;
}

}  // namespace pennrix::reports
