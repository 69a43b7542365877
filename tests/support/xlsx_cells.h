// Reads back the cells of a one-sheet .xlsx file for tests: each cell's kind, value and number
// format, taken from the sheet and style XML inside the archive.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/zip_archive.h"

namespace pennrix::testing {

struct XlsxCell {
    std::string kind;    // "text", "number", "formula"
    std::string value;   // the text, or the number as written in the XML
    std::string format;  // the number format code ("0.00", "dd.mm.yyyy"), empty for the default

    bool operator==(const XlsxCell&) const = default;
};

struct XlsxSheetXml {
    std::string sheet_name;
    std::string sheet;                      // xl/worksheets/sheet1.xml
    std::map<std::string, XlsxCell> cells;  // by reference ("A1")
};

inline std::string xml_unescaped(std::string text) {
    const std::vector<std::pair<std::string, std::string>> entities = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + character.size()))
            text.replace(at, entity.size(), character);
    }
    return text;
}

// The format code of every cell style index.
inline std::vector<std::string> xlsx_style_formats(const std::string& styles) {
    std::map<std::string, std::string> codes = {{"0", ""}, {"14", "dd.mm.yyyy"}};
    const std::regex num_fmt(R"re(<numFmt numFmtId="(\d+)" formatCode="([^"]*)")re");
    for (std::sregex_iterator it(styles.begin(), styles.end(), num_fmt), end; it != end; ++it)
        codes[(*it)[1]] = xml_unescaped((*it)[2]);
    std::vector<std::string> formats;
    const std::size_t xfs = styles.find("<cellXfs");
    const std::string cell_xfs = styles.substr(xfs, styles.find("</cellXfs>", xfs) - xfs);
    const std::regex xf(R"re(<xf numFmtId="(\d+)")re");
    for (std::sregex_iterator it(cell_xfs.begin(), cell_xfs.end(), xf), end; it != end; ++it)
        formats.push_back(codes[(*it)[1]]);
    return formats;
}

inline XlsxSheetXml read_xlsx(std::string_view bytes) {
    core::ZipReader archive(bytes);
    XlsxSheetXml result;
    result.sheet = archive.read("xl/worksheets/sheet1.xml").value_or("");
    const std::string workbook = archive.read("xl/workbook.xml").value_or("");
    std::smatch name;
    if (std::regex_search(workbook, name, std::regex(R"re(<sheet name="([^"]*)")re")))
        result.sheet_name = xml_unescaped(name[1]);
    const std::vector<std::string> formats =
        xlsx_style_formats(archive.read("xl/styles.xml").value_or(""));
    const std::regex cell(R"re(<c r="([A-Z]+\d+)"( s="(\d+)")?( t="(\w+)")?>(.*?)</c>)re");
    for (std::sregex_iterator it(result.sheet.begin(), result.sheet.end(), cell), end; it != end;
         ++it) {
        const std::smatch& m = *it;
        const std::string inner = m[6];
        XlsxCell read;
        std::smatch part;
        if (std::regex_search(inner, part, std::regex("<f[^>]*>(.*?)</f>"))) {
            read = {"formula", xml_unescaped(part[1]), ""};
        } else if (m[5] == "inlineStr" &&
                   std::regex_search(inner, part, std::regex("<t[^>]*>(.*?)</t>"))) {
            read = {"text", xml_unescaped(part[1]), ""};
        } else if (std::regex_search(inner, part, std::regex("<v>(.*?)</v>"))) {
            read = {m[5] == "s" ? "shared" : "number", part[1], ""};
        }
        if (m[3].matched) {
            const std::size_t style = std::stoul(m[3]);
            read.format = style < formats.size() ? formats[style] : "?";
        }
        result.cells[m[1]] = read;
    }
    return result;
}

}  // namespace pennrix::testing
