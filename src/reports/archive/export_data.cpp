#include "reports/archive/export_data.h"

#include "db/connection.h"

#include <span>

#include "core/files.h"
#include "core/zip_stream.h"
#include "records/school_profile_repository.h"
#include "reports/archive/export_tables.h"
#include "reports/archive/json_values.h"

namespace pennrix::reports {

namespace {

using records::CellValue;

// Writes records in json_text's layout: two spaces of indentation per level, ": " after keys.
// Everything but the values is fixed for a table, so each field's line start and key is
// composed once and a record costs one append per field besides its values.
class RecordWriter {
  public:
    // Records at `depth` (the document's top level is 0) with these keys in this order.
    RecordWriter(int depth, const std::vector<std::string_view>& keys) {
        const std::string field_indent(2 * static_cast<std::size_t>(depth + 1), ' ');
        for (std::string_view key : keys)
            m_field_starts.push_back((m_field_starts.empty() ? "\n" : ",\n") + field_indent + '"' +
                                     std::string(key) + "\": ");
        m_end = '\n' + std::string(2 * static_cast<std::size_t>(depth), ' ') + '}';
    }

    // Opens the record and writes its first fields, in the order of the keys.
    void write(std::string& out, std::span<const CellValue> values) const {
        out += '{';
        for (std::size_t i = 0; i < values.size(); ++i) {
            out += m_field_starts[i];
            append_json_value(out, values[i]);
        }
    }
    // The same from the row being read, whose columns are the fields'.
    void write(std::string& out, const db::Statement& row,
               const std::vector<ExportField>& fields) const {
        out += '{';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out += m_field_starts[i];
            append_stored_json_value(out, row, static_cast<int>(i), fields[i].column);
        }
    }
    // One more field, under the key at `key` of the keys.
    void write_extra(std::string& out, std::size_t key, const CellValue& value) const {
        out += m_field_starts[key];
        append_json_value(out, value);
    }
    void end(std::string& out) const { out += m_end; }

  private:
    std::vector<std::string> m_field_starts;
    std::string m_end;
};

void write_profile(db::Connection& db, std::string& out) {
    records::SchoolProfile profile = records::SchoolProfileRepository(db).load();
    const RecordWriter writer(
        1, {"school_name", "teacher_first_name", "teacher_last_name", "updated_at"});
    const CellValue values[] = {profile.school_name, profile.teacher_first_name,
                                profile.teacher_last_name, profile.updated_at};
    writer.write(out, values);
    writer.end(out);
}

// Text waiting to go out, passed on once it has grown to a piece.
constexpr std::size_t PIECE_BYTES = std::size_t{64} * 1024;

// The table's records as a list; gives their number.
std::size_t write_table(db::Connection& db, const ExportTable& table, const WrittenPhotos& photos,
                        std::string& out, const std::function<void(std::string_view)>& output) {
    std::vector<std::string_view> keys;
    for (const auto& field : table.fields)
        keys.push_back(field.column.name);
    const bool students = table.key == "students";
    if (students)
        keys.push_back("photo_export_path");
    const RecordWriter writer(2, keys);
    std::size_t count = 0;
    out += '[';
    records::read_stored_rows(db, table.layout(), [&](const db::Statement& row) {
        out += count++ == 0 ? "\n    " : ",\n    ";
        writer.write(out, row, table.fields);
        if (students) {
            auto member = photos.members_by_student.find(row.int64(0));
            if (member != photos.members_by_student.end())
                writer.write_extra(out, table.fields.size(), member->second);
        }
        writer.end(out);
        if (out.size() >= PIECE_BYTES) {
            output(out);
            out.clear();
        }
    });
    if (count > 0)
        out += "\n  ";
    out += ']';
    return count;
}

std::string last_path_component(const std::string& name) {
    auto separator = name.find_last_of('/');
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// The photo file of a stored name, unless the name leads outside the media folder.
std::optional<std::string> photo_bytes(const std::filesystem::path& media_root,
                                       const std::string& stored_name) {
    // Normalising first resolves inner dots: "a/../b.jpg" becomes "b.jpg" and is looked up, while
    // "a/../../b.jpg" becomes "../b.jpg" and is refused by its first component.
    std::filesystem::path relative = std::filesystem::path(stored_name).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(media_root / relative, error))
        return std::nullopt;
    return core::read_file_bytes(media_root / relative);
}

const ExportTable& students_table() {
    for (const auto& table : export_tables()) {
        if (table.key == "students")
            return table;
    }
    throw std::logic_error("no students table among the export tables");
}

}  // namespace

RecordCounts write_export_data(db::Connection& db, const WrittenPhotos& photos,
                               const std::function<void(std::string_view piece)>& output) {
    RecordCounts counts;
    std::string out;
    out.reserve(PIECE_BYTES + PIECE_BYTES / 4);
    out += "{\n  \"school_profile\": ";
    write_profile(db, out);
    for (const auto& table : export_tables()) {
        out += ",\n  \"";
        out += table.key;
        out += "\": ";
        counts.emplace_back(table.key, write_table(db, table, photos, out, output));
    }
    out += "\n}";
    output(out);
    return counts;
}

DataDocument export_data_text(db::Connection& db, const WrittenPhotos& photos) {
    DataDocument document;
    document.counts = write_export_data(
        db, photos, [&document](std::string_view piece) { document.text += piece; });
    return document;
}

RecordCounts export_counts(db::Connection& db) {
    RecordCounts counts;
    for (const auto& table : export_tables()) {
        // The table names are the fixed names of the export's own tables.
        auto count = db.prepare("SELECT COUNT(*) FROM \"" + std::string(table.sql_table) + "\"");
        count->step();
        counts.emplace_back(table.key, static_cast<std::size_t>(count->int64(0)));
    }
    return counts;
}

nlohmann::ordered_json export_data(db::Connection& db) {
    return nlohmann::ordered_json::parse(export_data_text(db, {}).text);
}

WrittenPhotos write_student_photos(core::ZipStreamWriter& archive, db::Connection& db,
                                   const std::filesystem::path& media_root) {
    const ExportTable& table = students_table();
    std::size_t photo_column = 0;
    while (table.fields[photo_column].column.name != "photo")
        ++photo_column;
    WrittenPhotos written;
    records::read_table_rows(db, table.layout(), [&](records::TableRow& row) {
        const std::string* photo = std::get_if<std::string>(&row[photo_column]);
        if (photo == nullptr || photo->empty())
            return;
        auto bytes = photo_bytes(media_root, *photo);
        if (!bytes) {
            written.missing.push_back(*photo);
            return;
        }
        const std::int64_t id = std::get<std::int64_t>(row[0]);
        std::string member =
            "media/student_photos/" + std::to_string(id) + "-" + last_path_component(*photo);
        archive.add_member(member, *bytes);
        written.members_by_student.emplace(id, member);
        written.members.push_back(std::move(member));
    });
    return written;
}

}  // namespace pennrix::reports
