#include "reports/import/read_export.h"

#include "core/zip_archive.h"
#include "reports/import/import_failed.h"
#include "reports/import/import_limits.h"

namespace pennrix::reports {

namespace {

// Parsed JSON, or discarded (null) when the text is not JSON.
nlohmann::json parsed(const std::optional<std::string>& text) {
    if (!text)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // The last argument turns parse exceptions off; invalid text then gives a discarded value, the
    // same as a missing member.
    return nlohmann::json::parse(*text, nullptr, false);
}

std::optional<std::string> read_member(const core::ZipReader& archive, const std::string& name,
                                       const std::string& damaged_message) {
    try {
        return archive.read(name, MAX_IMPORT_MEMBER_BYTES);
    } catch (const core::ZipTooLarge& failure) {
        throw ImportFailed(too_large_message(failure));
    } catch (const core::ZipFailed&) {
        throw ImportFailed(damaged_message);
    }
}

// A text is shown in quotes and other values as JSON: the text 1 appears as '1', the number as 1.
// Bytes that are not UTF-8 are replaced, because `dump` would otherwise throw while the message is
// being built.
std::string shown_format(const nlohmann::json& manifest) {
    if (!manifest.is_object() || !manifest.contains("format") || manifest["format"].is_null())
        return "(keines)";
    const auto& format = manifest["format"];
    if (format.is_string())
        return "'" + format.get<std::string>() + "'";
    return format.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The path is chosen here and not taken from the manifest; the empty text marks an unknown format.
std::string data_path(const std::string& format) {
    if (format == PENNRIX_FORMAT)
        return "data/pennrix.json";
    if (format == ORGANIZATION_FORMAT)
        return "data/organization.json";
    return "";
}

}  // namespace

ExportDocument read_export(const core::ZipReader& archive) {
    nlohmann::json manifest = parsed(read_member(
        archive, "manifest.json", "Die Export-Datei ist beschädigt (manifest.json ist unlesbar)."));
    if (manifest.is_discarded())
        throw ImportFailed("Das ist keine Export-Datei von Pennrix (manifest.json fehlt).");

    std::string format;
    if (manifest.is_object() && manifest.contains("format") && manifest["format"].is_string())
        format = manifest["format"].get<std::string>();
    std::string path = data_path(format);
    if (path.empty())
        throw ImportFailed("Unbekanntes Exportformat: " + shown_format(manifest) + ".");

    // One sentence serves for a data document that is missing, damaged, not JSON or not an object.
    const std::string missing = path + " fehlt oder ist beschädigt.";
    nlohmann::json data = parsed(read_member(archive, path, missing));
    if (data.is_discarded() || !data.is_object())
        throw ImportFailed(missing);
    return {format, std::move(data)};
}

}  // namespace pennrix::reports
