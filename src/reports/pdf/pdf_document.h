// A PDF document in memory on libharu: A4 pages (landscape with 10 mm margins unless asked
// otherwise), the standard fonts Helvetica and Helvetica-Bold, and a frame that flows paragraphs
// and tables over the pages.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pennrix::reports {

// PDF output is not possible here; the message tells the teacher what to install.
class PdfUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Color {
    float r = 0, g = 0, b = 0;
    // "#334155"
    static Color hex(const char* text);
};

enum class Align { LEFT, CENTER };
enum class VerticalAlign { TOP, MIDDLE };

// Millimetres in points.
constexpr float mm(float millimetres) {
    return millimetres * 72.0f / 25.4f;
}

struct TextStyle {
    bool bold = false;
    float size = 7;
    float leading = 8;
    Color color{};
    Align align = Align::LEFT;
};

struct PdfCell {
    std::string text;  // UTF-8, set literally
    TextStyle style;
    std::optional<Color> background;
};

struct PdfTable {
    std::vector<float> column_widths;  // points
    std::vector<PdfCell> header;       // repeated at the top of every page
    std::vector<std::vector<PdfCell>> rows;
    float pad_left = 3, pad_right = 3, pad_top = 3, pad_bottom = 3;
    float grid_width = 0.25f;
    Color grid_color = Color::hex("#cbd5e1");
    VerticalAlign vertical_align = VerticalAlign::TOP;
    // A line along the top edge of the last row (the footer row), when set.
    std::optional<std::pair<float, Color>> last_row_top_line;
};

enum class Orientation { LANDSCAPE, PORTRAIT };

class PdfDocument {
  public:
    // The document title goes into the PDF metadata (UTF-8). Throws PdfUnavailable when libharu
    // cannot make a document.
    explicit PdfDocument(const std::string& title, Orientation orientation = Orientation::LANDSCAPE,
                         float margin = mm(10));
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void paragraph(const std::string& text, const TextStyle& style, float space_after = 0);
    void space(float points);
    // A horizontal line across the frame (on a new page when none is left on this one).
    void rule(float width, const Color& color);
    // Continues on a fresh page.
    void new_page();
    // Rows that do not fit on the page move to the next one, under a repeated header row; a
    // table narrower than the frame is centred.
    void table(const PdfTable& table);

    // A line `width` points long for a handwritten signature, with `label` under it, below the
    // content (on a new page only when it no longer fits on this one).
    void signature_line(const std::string& label, const TextStyle& style, float width);

    // The finished document's bytes.
    std::string bytes();

    // Width of WinAnsi text in points; lines of a wrapped paragraph.
    float text_width(const std::string& winansi, bool bold, float size) const;
    std::vector<std::string> wrap(const std::string& utf8, bool bold, float size,
                                  float width) const;
    // Width in points of the widest blank-separated word of a UTF-8 text.
    float widest_word(const std::string& utf8, bool bold, float size) const;

  private:
    // The lines of one paragraph of WinAnsi text, appended to `lines`.
    void wrap_paragraph(std::string text, bool bold, float size, float width,
                        std::vector<std::string>& lines) const;
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace pennrix::reports
