#include "reports/archive/export_data.h"

#include "db/connection.h"

#include "core/files.h"
#include "core/zip_stream.h"
#include "records/school_profile_repository.h"
#include "reports/archive/export_tables.h"
#include "reports/archive/json_values.h"

namespace pennrix::reports {

namespace {

using records::CellValue;

// Writes a document in json_text's layout: two spaces of indentation per level, ": " after keys,
// "[]" for an empty list.
class DocumentWriter {
  public:
    explicit DocumentWriter(std::string& out) : m_out(out) {}

    void open_record(int depth) {
        m_out += '{';
        m_depth = depth + 1;
        m_first = true;
    }
    void field(std::string_view key, const CellValue& value) {
        next_line();
        m_out += '"';
        m_out += key;  // a fixed identifier
        m_out += "\": ";
        append_json_value(m_out, value);
    }
    void close_record(int depth) {
        m_out += '\n';
        indent(depth);
        m_out += '}';
    }
    void newline_and_indent(int depth) {
        m_out += '\n';
        indent(depth);
    }

  private:
    void next_line() {
        m_out += m_first ? "\n" : ",\n";
        m_first = false;
        indent(m_depth);
    }
    void indent(int depth) { m_out.append(2 * static_cast<std::size_t>(depth), ' '); }

    std::string& m_out;
    int m_depth = 0;
    bool m_first = true;
};

void write_profile(db::Connection& db, DocumentWriter& writer) {
    records::SchoolProfile profile = records::SchoolProfileRepository(db).load();
    writer.open_record(1);
    writer.field("school_name", profile.school_name);
    writer.field("teacher_first_name", profile.teacher_first_name);
    writer.field("teacher_last_name", profile.teacher_last_name);
    writer.field("updated_at", profile.updated_at);
    writer.close_record(1);
}

// Text waiting to go out, passed on once it has grown to a piece.
constexpr std::size_t PIECE_BYTES = std::size_t{64} * 1024;

// The table's records as a list; gives their number.
std::size_t write_table(db::Connection& db, const ExportTable& table, const WrittenPhotos& photos,
                        std::string& out, DocumentWriter& writer,
                        const std::function<void(std::string_view)>& output) {
    const bool students = table.key == "students";
    std::size_t count = 0;
    out += '[';
    records::read_table_rows(db, table.layout(), [&](records::TableRow& row) {
        out += count++ == 0 ? "" : ",";
        writer.newline_and_indent(2);
        writer.open_record(2);
        for (std::size_t i = 0; i < row.size(); ++i) {
            writer.field(table.fields[i].column.name, row[i]);
        }
        if (students) {
            auto member = photos.members_by_student.find(std::get<std::int64_t>(row[0]));
            if (member != photos.members_by_student.end())
                writer.field("photo_export_path", member->second);
        }
        writer.close_record(2);
        if (out.size() >= PIECE_BYTES) {
            output(out);
            out.clear();
        }
    });
    if (count > 0)
        writer.newline_and_indent(1);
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
    std::filesystem::path relative = std::filesystem::path(stored_name).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;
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
    DocumentWriter writer(out);
    out += "{\n  \"school_profile\": ";
    write_profile(db, writer);
    for (const auto& table : export_tables()) {
        out += ",\n  \"";
        out += table.key;
        out += "\": ";
        counts.emplace_back(table.key, write_table(db, table, photos, out, writer, output));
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
