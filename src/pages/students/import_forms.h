// The forms of the two import pages of a class: a class list as CSV and a folder of photos.
#pragma once

#include <optional>
#include <vector>

#include "core/csv.h"
#include "web/form.h"

namespace pennrix::pages {

// StudentImportForm: one required, non-empty file "csv_file" whose name ends in ".csv".
web::Form student_import_form();

// Validates the bound form and reads its file: the rows by normalised header, or no value with
// the reason beside the file field (wrong name, not UTF-8).
std::optional<std::vector<core::CsvRow>> read_student_import(web::Form& form);

// StudentPhotoImportForm: several image files in "photos".
web::Form student_photo_import_form();

}  // namespace pennrix::pages
