#include "pages/conference/early_warning_wording.h"

#include "core/durable_files.h"
#include "core/files.h"

namespace pennrix::pages {

namespace {

std::filesystem::path wording_file(const config::Settings& settings) {
    return settings.data_dir / "fruehwarnung_text.txt";
}

}  // namespace

const std::string DEFAULT_EARLY_WARNING_WORDING =
    "Sehr geehrte Erziehungsberechtigte,\n\n"
    "wir möchten Sie rechtzeitig informieren: Auf Grund der bisher erbrachten Leistungen wären "
    "die Leistungen von [Name] im Fach [Fach] im [Halbjahr] derzeit mit „Nicht genügend“ zu "
    "beurteilen. Noch ist Zeit, daran etwas zu ändern. Die Leistungen, auf denen diese "
    "Einschätzung beruht, finden Sie unten.";

std::string load_early_warning_wording(const config::Settings& settings) {
    std::optional<std::string> kept = core::read_file_bytes(wording_file(settings));
    if (!kept || kept->find_first_not_of(" \t\r\n") == std::string::npos)
        return DEFAULT_EARLY_WARNING_WORDING;
    return *kept;
}

void keep_early_warning_wording(const config::Settings& settings, const std::string& wording) {
    if (settings.demo_mode)
        return;
    core::replace_file_durably(wording_file(settings), wording, 0600);
}

}  // namespace pennrix::pages
