#include "reports/xlsx/workbook_parts.h"

#include "core/text.h"
#include "reports/xlsx/sheet_xml.h"

namespace pennrix::reports::xlsx {

namespace {

constexpr std::string_view XML_DECLARATION =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view MAIN_NAMESPACE =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view RELATIONSHIP_NAMESPACE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view RELATIONSHIP_TYPES =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Custom number formats start here; the lower ids are the program's built-in ones.
constexpr int FIRST_CUSTOM_FORMAT = 164;

std::string content_types() {
    std::string xml(XML_DECLARATION);
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    xml +=
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
    xml += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    const auto part = [&xml](std::string_view name, std::string_view type) {
        xml += "<Override PartName=\"/";
        xml += name;
        xml += "\" ContentType=\"application/vnd.openxmlformats-officedocument.";
        xml += type;
        xml += "\"/>";
    };
    part("xl/workbook.xml", "spreadsheetml.sheet.main+xml");
    part(SHEET_PART, "spreadsheetml.worksheet+xml");
    part("xl/styles.xml", "spreadsheetml.styles+xml");
    xml += "</Types>";
    return xml;
}

std::string relationships(
    std::initializer_list<std::pair<std::string_view, std::string_view>> targets) {
    std::string xml(XML_DECLARATION);
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    for (const auto& [type, target] : targets) {
        xml += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"";
        xml += RELATIONSHIP_TYPES;
        xml += type;
        xml += "\" Target=\"";
        xml += target;
        xml += "\"/>";
    }
    xml += "</Relationships>";
    return xml;
}

std::string workbook(const WorkbookLayout& layout) {
    std::string xml = part_start("workbook");
    xml += "<bookViews><workbookView/></bookViews><sheets><sheet name=\"";
    append_xml_attribute(xml, layout.sheet_name);
    xml += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
    if (!layout.filter_range.empty()) {
        // A sheet name in a reference is quoted, with its own apostrophes doubled.
        const std::string reference =
            core::quoted(layout.sheet_name, '\'') + "!" + layout.filter_range;
        xml +=
            "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
            "hidden=\"1\">";
        append_xml_text(xml, reference);
        xml += "</definedName></definedNames>";
    }
    xml += "</workbook>";
    return xml;
}

std::string decimal_format(int places) {
    return places <= 0 ? "0" : "0." + std::string(static_cast<std::size_t>(places), '0');
}

std::string styles(const std::vector<int>& decimal_places) {
    std::string xml(XML_DECLARATION);
    xml += "<styleSheet xmlns=\"";
    xml += MAIN_NAMESPACE;
    xml += "\"><numFmts count=\"" + std::to_string(decimal_places.size() + 1) + "\">";
    xml += "<numFmt numFmtId=\"" + std::to_string(FIRST_CUSTOM_FORMAT) +
           "\" formatCode=\"dd.mm.yyyy\"/>";
    for (std::size_t i = 0; i < decimal_places.size(); ++i) {
        xml += "<numFmt numFmtId=\"" + std::to_string(FIRST_CUSTOM_FORMAT + 1 + i) +
               "\" formatCode=\"" + decimal_format(decimal_places[i]) + "\"/>";
    }
    xml += "</numFmts>";
    xml +=
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "</font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "</fonts>";
    xml +=
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>";
    xml +=
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "</borders>";
    xml +=
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>";
    // In the order of the style numbers the sheet's cells carry.
    xml +=
        "<cellXfs count=\"" + std::to_string(FIRST_DECIMAL_STYLE + decimal_places.size()) + "\">";
    xml += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    xml +=
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
        "applyFont=\"1\"/>";
    for (std::size_t format = 0; format <= decimal_places.size(); ++format) {
        xml += "<xf numFmtId=\"" + std::to_string(FIRST_CUSTOM_FORMAT + format) +
               "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    }
    xml += "</cellXfs>";
    xml +=
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
        "</cellStyles></styleSheet>";
    return xml;
}

}  // namespace

std::string part_start(std::string_view root) {
    std::string xml(XML_DECLARATION);
    xml += '<';
    xml += root;
    xml += " xmlns=\"";
    xml += MAIN_NAMESPACE;
    xml += "\" xmlns:r=\"";
    xml += RELATIONSHIP_NAMESPACE;
    xml += "\">";
    return xml;
}

void add_leading_parts(core::ZipStreamWriter& zip) {
    zip.add_member("[Content_Types].xml", content_types());
    zip.add_member("_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}}));
}

void add_trailing_parts(core::ZipStreamWriter& zip, const WorkbookLayout& layout) {
    zip.add_member("xl/workbook.xml", workbook(layout));
    zip.add_member(
        "xl/_rels/workbook.xml.rels",
        relationships({{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}}));
    zip.add_member("xl/styles.xml", styles(layout.decimal_places));
}

}  // namespace pennrix::reports::xlsx
