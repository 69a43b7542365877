/*
 * Defines the two import forms and reads an uploaded class list. read_student_import expects a
 * bound form and checks the file name, then the size, then the encoding; the first failure puts a
 * message on the file field and ends the reading.
 */
#include "pages/students/import_forms.h"

#include <cstdint>

#include "core/text.h"

namespace pennrix::pages {

namespace {

constexpr std::string_view NOT_CSV = "Bitte eine CSV-Datei hochladen.";
constexpr std::string_view NOT_UTF8 =
    "Die Datei ist nicht in UTF-8 gespeichert. Bitte im Tabellenprogramm als „CSV UTF-8“ "
    "speichern und erneut hochladen. Es wurde nichts importiert.";
// A class list is a few kilobytes; the limit keeps a wrong file from being read into memory whole.
constexpr std::uint64_t MAX_CSV_BYTES = 5 * 1024 * 1024;
constexpr std::string_view TOO_LARGE =
    "Die Datei ist zu groß für eine Klassenliste (höchstens 5 MB). Es wurde nichts importiert.";

}  // namespace

web::Form student_import_form() {
    web::Form form;
    form.add_file("csv_file", "CSV-Datei").accept(".csv,text/csv");
    return form;
}

std::optional<std::vector<core::CsvRow>> read_student_import(web::Form& form) {
    if (!form.is_valid())
        return std::nullopt;
    // The file field is required, so a valid form has an upload to dereference.
    const web::UploadedFile& upload = *form.upload("csv_file");
    // Lower-casing first lets "Klasse.CSV" pass. The name alone is judged here, not the content.
    if (!core::ascii_lower(upload.file_name).ends_with(".csv")) {
        form.add_error("csv_file", std::string(NOT_CSV));
        return std::nullopt;
    }
    // Checked before read_all, which would load the whole file. Exactly 5,242,880 bytes are still
    // accepted.
    if (upload.size > MAX_CSV_BYTES) {
        form.add_error("csv_file", std::string(TOO_LARGE));
        return std::nullopt;
    }
    const auto text = core::read_csv_bytes(upload.read_all());
    // No value here means the bytes could not be decoded, so nothing of the file is used.
    if (!text) {
        form.add_error("csv_file", std::string(NOT_UTF8));
        return std::nullopt;
    }
    return core::rows_by_header(text->records);
}

web::Form student_photo_import_form() {
    web::Form form;
    form.add_image("photos", "Fotos")
        .multiple()
        .accept("image/*")
        .help(
            "Mehrere Bilddateien auswählen. Die Zuordnung erfolgt über den Dateinamen: Vor- "
            "und Nachname in beliebiger Reihenfolge oder die externe ID, z. B. „Kern Eva.jpg“ "
            "oder „eva_kern.png“.");
    return form;
}

}  // namespace pennrix::pages
