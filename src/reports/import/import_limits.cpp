#include "reports/import/import_limits.h"

namespace pennrix::reports {

std::string too_large_message(const core::ZipTooLarge& failure) {
    const std::string member = failure.what();
    if (member.empty())
        return "Die Export-Datei ist entpackt zu groß für einen Import.";
    return "Die Export-Datei ist beschädigt oder zu groß: „" + member +
           "“ würde entpackt mehr Platz belegen als erlaubt.";
}

}  // namespace pennrix::reports
