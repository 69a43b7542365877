#include "reports/pdf/pdf_document.h"

#include <hpdf.h>

#include <algorithm>
#include <cstdlib>

#include "core/text.h"
#include "reports/pdf/winansi.h"

namespace pennrix::reports {

namespace {

// Helvetica's ascent: where the first baseline sits below the top of a line.
constexpr float ASCENT = 0.718f;

// libharu reports errors through this C callback; it must never throw, so it only records.
void record_error(HPDF_STATUS error, HPDF_STATUS, void* user_data) {
    // The first error is kept, since later ones may merely follow from it.
    auto* status = static_cast<HPDF_STATUS*>(user_data);
    if (*status == HPDF_OK)
        *status = error;
}

// Windows line ends are accepted and empty lines kept: "a\r\n\nb" gives "a", "" and "b". The empty
// text gives one empty line, so the result is not empty.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

bool same_color(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool same_background(const std::optional<Color>& a, const std::optional<Color>& b) {
    return a.has_value() == b.has_value() && (!a || same_color(*a, *b));
}

}  // namespace

// Expects "#" and six hex digits, read as pairs at offsets 1, 3 and 5: "#e6f3e1" starts with e6 =
// 230, so red is 230 / 255 = 0.90. Each pair is copied out because `strtol` would otherwise read
// on into the next one.
Color Color::hex(const char* text) {
    auto channel = [&](int offset) {
        return static_cast<float>(std::strtol(std::string(text + offset, 2).c_str(), nullptr, 16)) /
               255.0f;
    };
    return {channel(1), channel(3), channel(5)};
}

struct PdfDocument::Impl {
    HPDF_Doc doc = nullptr;
    HPDF_STATUS status = HPDF_OK;
    HPDF_Font regular = nullptr;
    HPDF_Font bold = nullptr;
    HPDF_Page page = nullptr;
    float page_width = 0, page_height = 0;
    float cursor = 0;  // y of the frame's next free line (from the page's bottom)
    Orientation orientation = Orientation::LANDSCAPE;
    float margin = mm(10);

    HPDF_Font font(bool is_bold) const { return is_bold ? bold : regular; }
    float bottom() const { return margin; }
    float frame_width() const { return page_width - 2 * margin; }

    // The page's graphics state as last set: every libharu operator costs a few thousand
    // instructions, and a long table sets the same colour, width and font for every cell.
    struct State {
        std::optional<Color> fill, stroke;
        std::optional<float> line_width;
        HPDF_Font font = nullptr;
        float font_size = 0;
    } state;

    void new_page() {
        page = HPDF_AddPage(doc);
        HPDF_Page_SetSize(
            page, HPDF_PAGE_SIZE_A4,
            orientation == Orientation::PORTRAIT ? HPDF_PAGE_PORTRAIT : HPDF_PAGE_LANDSCAPE);
        page_width = HPDF_Page_GetWidth(page);
        page_height = HPDF_Page_GetHeight(page);
        cursor = page_height - margin;
        state = {};
    }

    void set_fill(const Color& color) {
        if (state.fill && same_color(*state.fill, color))
            return;
        HPDF_Page_SetRGBFill(page, color.r, color.g, color.b);
        state.fill = color;
    }

    void set_stroke(float width, const Color& color) {
        if (state.line_width != width) {
            HPDF_Page_SetLineWidth(page, width);
            state.line_width = width;
        }
        if (state.stroke && same_color(*state.stroke, color))
            return;
        HPDF_Page_SetRGBStroke(page, color.r, color.g, color.b);
        state.stroke = color;
    }

    void fill_rect(float x, float y, float w, float h, const Color& color) {
        set_fill(color);
        HPDF_Page_Rectangle(page, x, y, w, h);
        HPDF_Page_Fill(page);
    }

    void stroke_rect(float x, float y, float w, float h, float width, const Color& color) {
        set_stroke(width, color);
        HPDF_Page_Rectangle(page, x, y, w, h);
        HPDF_Page_Stroke(page);
    }

    // The grid of rows that lie one under the other, `top` down to the last of `bottoms`, with
    // columns bounded by `edges`: the outer frame as one rectangle and one line per inner column
    // and row edge, all in one path. It covers what a stroked rectangle per cell covered (the
    // inner lines end on the frame's stroke), at a fraction of the operators.
    void grid(const std::vector<float>& edges, float top, const std::vector<float>& bottoms,
              float width, const Color& color) {
        if (bottoms.empty() || edges.size() < 2)
            return;
        set_stroke(width, color);
        const float left = edges.front(), right = edges.back(), bottom = bottoms.back();
        HPDF_Page_Rectangle(page, left, bottom, right - left, top - bottom);
        for (std::size_t i = 1; i + 1 < edges.size(); ++i) {
            HPDF_Page_MoveTo(page, edges[i], top);
            HPDF_Page_LineTo(page, edges[i], bottom);
        }
        for (std::size_t i = 0; i + 1 < bottoms.size(); ++i) {
            HPDF_Page_MoveTo(page, left, bottoms[i]);
            HPDF_Page_LineTo(page, right, bottoms[i]);
        }
        HPDF_Page_Stroke(page);
    }

    void line(float x1, float y, float x2, float width, const Color& color) {
        set_stroke(width, color);
        HPDF_Page_MoveTo(page, x1, y);
        HPDF_Page_LineTo(page, x2, y);
        HPDF_Page_Stroke(page);
    }

    void text(float x, float baseline, const std::string& winansi, const TextStyle& style) {
        HPDF_Page_BeginText(page);
        if (state.font != font(style.bold) || state.font_size != style.size) {
            HPDF_Page_SetFontAndSize(page, font(style.bold), style.size);
            state.font = font(style.bold);
            state.font_size = style.size;
        }
        set_fill(style.color);
        HPDF_Page_TextOut(page, x, baseline, winansi.c_str());
        HPDF_Page_EndText(page);
    }
};

namespace {

// A stored text may have any length (an old import, a hand-edited file): libharu refuses strings
// of 64 KiB and more, and breaking a long word is quadratic. A cell or paragraph shows this much
// and ends in "…".
constexpr std::size_t MAX_SHOWN_CHARACTERS = 10000;
constexpr char WINANSI_ELLIPSIS = '\x85';

std::string shown_part(const std::string& utf8) {
    std::string shown = core::first_characters(utf8, MAX_SHOWN_CHARACTERS);
    if (shown.size() < utf8.size())
        shown += "\u2026";
    return shown;
}

}  // namespace

PdfDocument::PdfDocument(const std::string& title, Orientation orientation, float margin)
    : m(std::make_unique<Impl>()) {
    m->orientation = orientation;
    m->margin = margin;
    m->doc = HPDF_New(record_error, &m->status);
    if (m->doc == nullptr)
        throw PdfUnavailable(
            "Die PDF-Komponente (libharu) ist nicht installiert oder nicht nutzbar. Bitte die "
            "Programmvoraussetzungen mit scripts/setup installieren und Pennrix neu starten.");
    HPDF_SetCompressionMode(m->doc, HPDF_COMP_ALL);
    m->regular = HPDF_GetFont(m->doc, "Helvetica", "WinAnsiEncoding");
    m->bold = HPDF_GetFont(m->doc, "Helvetica-Bold", "WinAnsiEncoding");
    // The title is PDFDocEncoding unless written through the UTF-8 encoder (then UTF-16).
    HPDF_UseUTFEncodings(m->doc);
    HPDF_SetCurrentEncoder(m->doc, "UTF-8");
    HPDF_SetInfoAttr(m->doc, HPDF_INFO_TITLE, title.c_str());
    HPDF_SetInfoAttr(m->doc, HPDF_INFO_PRODUCER, "Pennrix");
    m->new_page();
}

PdfDocument::~PdfDocument() {
    if (m->doc != nullptr)
        HPDF_Free(m->doc);
}

// libharu gives the width in thousandths of the font size: 5000 units at size 8 are 5000 * 8 /
// 1000 = 40 points. The text must be WinAnsi, one byte per character.
float PdfDocument::text_width(const std::string& winansi, bool bold, float size) const {
    HPDF_TextWidth width =
        HPDF_Font_TextWidth(m->font(bold), reinterpret_cast<const HPDF_BYTE*>(winansi.data()),
                            static_cast<HPDF_UINT>(winansi.size()));
    return static_cast<float>(width.width) * size / 1000.0f;
}

std::vector<std::string> PdfDocument::wrap(const std::string& utf8, bool bold, float size,
                                           float width) const {
    std::vector<std::string> lines;
    // One short line, as nearly every table cell is, goes as it is: cutting it to length and
    // splitting it into lines would only copy it twice.
    if (utf8.size() <= MAX_SHOWN_CHARACTERS && utf8.find('\n') == std::string::npos &&
        (utf8.empty() || utf8.back() != '\r')) {
        wrap_paragraph(to_winansi(utf8), bold, size, width, lines);
        return lines;
    }
    for (const std::string& paragraph : split_lines(shown_part(utf8)))
        wrap_paragraph(to_winansi(paragraph), bold, size, width, lines);
    return lines;
}

void PdfDocument::wrap_paragraph(std::string text, bool bold, float size, float width,
                                 std::vector<std::string>& lines) const {
    // Most cells fit their column: the whole text is then the one line that word by word
    // would give (widths only grow with the text), unless it begins with a space, which the
    // word-by-word way drops.
    if ((text.empty() || text.front() != ' ') && text_width(text, bold, size) <= width) {
        lines.push_back(std::move(text));
        return;
    }
    std::string current;
    std::size_t position = 0;
    while (position <= text.size()) {
        std::size_t end = text.find(' ', position);
        std::string word = text.substr(position, end == std::string::npos ? end : end - position);
        position = end == std::string::npos ? text.size() + 1 : end + 1;
        std::string candidate = current.empty() ? word : current + " " + word;
        if (text_width(candidate, bold, size) <= width) {
            current = std::move(candidate);
            continue;
        }
        if (!current.empty())
            lines.push_back(std::move(current));
        current.clear();
        // A word wider than the column is broken wherever the width ends.
        while (text_width(word, bold, size) > width && word.size() > 1) {
            std::size_t fits = 1;
            while (fits < word.size() && text_width(word.substr(0, fits + 1), bold, size) <= width)
                ++fits;
            lines.push_back(word.substr(0, fits));
            word.erase(0, fits);
        }
        current = std::move(word);
    }
    lines.push_back(std::move(current));
}

float PdfDocument::widest_word(const std::string& utf8, bool bold, float size) const {
    float widest = 0;
    for (const std::string& paragraph : split_lines(utf8)) {
        std::string text = to_winansi(paragraph);
        std::size_t position = 0;
        while (position <= text.size()) {
            std::size_t end = std::min(text.find(' ', position), text.size());
            widest =
                std::max(widest, text_width(text.substr(position, end - position), bold, size));
            position = end + 1;
        }
    }
    return widest;
}

void PdfDocument::paragraph(const std::string& text, const TextStyle& style, float space_after) {
    for (const auto& line : wrap(text, style.bold, style.size, m->frame_width())) {
        if (m->cursor - style.leading < m->bottom())
            m->new_page();
        float x = m->margin;
        if (style.align == Align::CENTER)
            x += (m->frame_width() - text_width(line, style.bold, style.size)) / 2;
        float baseline = m->cursor - (style.leading - style.size) / 2 - style.size * ASCENT;
        m->text(x, baseline, line, style);
        m->cursor -= style.leading;
    }
    space(space_after);
}

void PdfDocument::signature_line(const std::string& label, const TextStyle& style, float width) {
    const float room_to_write = mm(12);
    if (m->cursor - room_to_write - style.leading < m->bottom())
        m->new_page();
    m->cursor -= room_to_write;
    m->line(m->margin, m->cursor, m->margin + width, 0.5f, style.color);
    m->cursor -= 2;
    paragraph(label, style);
}

// May take the cursor below the bottom margin without starting a page; the next line or row checks
// for room and does so.
void PdfDocument::space(float points) {
    m->cursor -= points;
}

void PdfDocument::rule(float width, const Color& color) {
    if (m->cursor - width < m->bottom())
        m->new_page();
    m->line(m->margin, m->cursor - width / 2, m->margin + m->frame_width(), width, color);
    m->cursor -= width;
}

void PdfDocument::new_page() {
    m->new_page();
}

namespace {

// `cell` points into the caller's table, so a laid-out cell must not outlive the `table` call; the
// style and background are read through it when drawing.
struct LaidOutCell {
    std::vector<std::string> lines;
    const PdfCell* cell;
};

struct LaidOutRow {
    std::vector<LaidOutCell> cells;
    float height = 0;
};

}  // namespace

void PdfDocument::table(const PdfTable& table) {
    float total_width = 0;
    for (float w : table.column_widths) {
        total_width += w;
    }
    const float left = m->margin + std::max(0.0f, (m->frame_width() - total_width) / 2);
    const float max_height = m->page_height - 2 * m->margin;

    auto lay_out = [&](const std::vector<PdfCell>& cells) {
        LaidOutRow row;
        for (std::size_t c = 0; c < cells.size() && c < table.column_widths.size(); ++c) {
            const PdfCell& cell = cells[c];
            float inner = table.column_widths[c] - table.pad_left - table.pad_right;
            LaidOutCell laid{wrap(cell.text, cell.style.bold, cell.style.size, inner), &cell};
            float height = static_cast<float>(laid.lines.size()) * cell.style.leading +
                           table.pad_top + table.pad_bottom;
            // A cell taller than a page keeps the lines that fit, the last one ending in "…".
            bool cut = false;
            while (height > max_height && laid.lines.size() > 1) {
                laid.lines.pop_back();
                height -= cell.style.leading;
                cut = true;
            }
            if (cut) {
                std::string& last = laid.lines.back();
                if (!last.empty())
                    last.pop_back();
                last += WINANSI_ELLIPSIS;
            }
            row.height = std::max(row.height, height);
            row.cells.push_back(std::move(laid));
        }
        return row;
    };

    // The grid of the full rows drawn since the page began (or since a short row), stroked once
    // they end: the column edges, the first row's top and every row's bottom.
    std::vector<float> edges = {left};
    for (float w : table.column_widths)
        edges.push_back(edges.back() + w);
    float grid_top = 0;
    std::vector<float> grid_bottoms;
    auto flush_grid = [&] {
        m->grid(edges, grid_top, grid_bottoms, table.grid_width, table.grid_color);
        grid_bottoms.clear();
    };

    auto draw = [&](const LaidOutRow& row, bool top_line) {
        float top = m->cursor;
        float bottom = top - row.height;
        // Neighbouring cells of one background get one rectangle.
        float run_left = left;
        for (std::size_t c = 0; c < row.cells.size();) {
            const std::optional<Color>& background = row.cells[c].cell->background;
            float run_width = 0;
            std::size_t end = c;
            while (end < row.cells.size() &&
                   same_background(row.cells[end].cell->background, background)) {
                run_width += table.column_widths[end];
                ++end;
            }
            if (background)
                m->fill_rect(run_left, bottom, run_width, row.height, *background);
            run_left += run_width;
            c = end;
        }
        float x = left;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const auto& laid = row.cells[c];
            const PdfCell& cell = *laid.cell;
            float width = table.column_widths[c];
            float content = static_cast<float>(laid.lines.size()) * cell.style.leading;
            float offset = table.pad_top;
            if (table.vertical_align == VerticalAlign::MIDDLE)
                offset = (row.height - content) / 2;
            float line_top = top - offset;
            for (const auto& line : laid.lines) {
                float lx = x + table.pad_left;
                if (cell.style.align == Align::CENTER)
                    lx = x + (width - text_width(line, cell.style.bold, cell.style.size)) / 2;
                float baseline = line_top - (cell.style.leading - cell.style.size) / 2 -
                                 cell.style.size * ASCENT;
                m->text(lx, baseline, line, cell.style);
                line_top -= cell.style.leading;
            }
            x += width;
        }
        if (row.cells.size() == table.column_widths.size()) {
            if (grid_bottoms.empty())
                grid_top = top;
            grid_bottoms.push_back(bottom);
        } else {
            // A short row gets the cells it has.
            flush_grid();
            float cell_x = left;
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                m->stroke_rect(cell_x, bottom, table.column_widths[c], row.height, table.grid_width,
                               table.grid_color);
                cell_x += table.column_widths[c];
            }
        }
        if (top_line && table.last_row_top_line) {
            flush_grid();
            m->line(left, top, x, table.last_row_top_line->first, table.last_row_top_line->second);
        }
        m->cursor = bottom;
    };

    const LaidOutRow header = lay_out(table.header);
    if (m->cursor - header.height < m->bottom())
        m->new_page();
    draw(header, false);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        LaidOutRow row = lay_out(table.rows[r]);
        if (m->cursor - row.height < m->bottom()) {
            flush_grid();
            m->new_page();
            draw(header, false);
        }
        draw(row, r + 1 == table.rows.size());
    }
    flush_grid();
}

std::string PdfDocument::bytes() {
    // The recorded status is tested as well, because the results of the drawing calls are not
    // looked at where they are made.
    if (HPDF_SaveToStream(m->doc) != HPDF_OK || m->status != HPDF_OK)
        throw std::runtime_error("PDF konnte nicht erzeugt werden (libharu-Fehler " +
                                 std::to_string(m->status) + ").");
    HPDF_UINT32 size = HPDF_GetStreamSize(m->doc);
    std::string out(size, '\0');
    // Goes back to the start of the stream before reading. `read` passes in the buffer size and
    // returns the bytes delivered, to which the result is then cut.
    HPDF_ResetStream(m->doc);
    HPDF_UINT32 read = size;
    HPDF_ReadFromStream(m->doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
    out.resize(read);
    return out;
}

}  // namespace pennrix::reports
