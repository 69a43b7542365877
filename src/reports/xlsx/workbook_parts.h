// The small fixed parts of a one-sheet workbook around its sheet, as a spreadsheet program needs
// them: content types, relationships, the workbook and its styles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/zip_stream.h"

namespace pennrix::reports::xlsx {

inline constexpr std::string_view SHEET_PART = "xl/worksheets/sheet1.xml";

// The cell styles of the sheet: the default, the bold header, the date, and from
// FIRST_DECIMAL_STYLE on one per decimal places, in the order of `WorkbookLayout::decimal_places`.
constexpr int HEADER_STYLE = 1;
constexpr int DATE_STYLE = 2;
constexpr int FIRST_DECIMAL_STYLE = 3;

struct WorkbookLayout {
    std::string sheet_name;
    // "$A$1:$F$120", the header and every row; empty for a sheet without columns.
    std::string filter_range;
    std::vector<int> decimal_places;
};

// The XML declaration and the opening tag of a workbook part's root element (`root`, "workbook"
// or "worksheet") with the spreadsheet's namespaces.
std::string part_start(std::string_view root);

// The parts that go before the sheet: [Content_Types].xml first, as tools that recognise the
// file type expect, and the package's relationships.
void add_leading_parts(core::ZipStreamWriter& zip);
// The workbook with its sheet and the filter's defined name (without it Excel does not show the
// filter buttons), its relationships and the styles.
void add_trailing_parts(core::ZipStreamWriter& zip, const WorkbookLayout& layout);

}  // namespace pennrix::reports::xlsx
