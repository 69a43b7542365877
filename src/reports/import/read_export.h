// Finding the format and the data document of an export archive.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "reports/archive/export_format.h"

namespace pennrix::core {
class ZipReader;
}

namespace pennrix::reports {

struct ExportDocument {
    std::string format;
    nlohmann::json data;  // the data document, a JSON object
};

// Reads "manifest.json" and the data document its format names. Throws ImportFailed with the
// teacher's message when the manifest is missing or damaged, the format unknown, or the data
// document missing, damaged or not an object.
ExportDocument read_export(const core::ZipReader& archive);

}  // namespace pennrix::reports
