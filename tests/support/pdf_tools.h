// The output of poppler's command-line tools on a PDF held in memory.
#pragma once

#include <cstdio>
#include <string>

#include "support/test_files.h"

namespace pennrix::testing {

// Output of a poppler tool run on the PDF ("pdftotext -layout" writes the text, "pdfinfo" the
// document information).
inline std::string poppler(const std::string& command, const std::string& pdf) {
    TempDir dir;
    auto path = dir.path() / "doc.pdf";
    write_file(path, pdf);
    std::string line = command + " '" + path.string() + "' - 2>/dev/null";
    if (command == "pdfinfo")
        line = "pdfinfo '" + path.string() + "' 2>/dev/null";
    std::string out;
    FILE* pipe = popen(line.c_str(), "r");
    char buffer[4096];
    std::size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, count);
    }
    pclose(pipe);
    return out;
}

}  // namespace pennrix::testing
