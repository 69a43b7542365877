// The long repeated blocks of the student page, written as HTML: with several hundred results
// a view model and a template render of them cost most of the page's time. Each block's lines
// are joined by a line break and the block's indentation in the page's template, so that the
// page reads as if the template had repeated them.
#pragma once

#include <string>
#include <vector>

#include "pages/students/grade_trend.h"
#include "pages/students/student_results.h"

namespace pennrix::pages {

// The `<tr>` rows of the subject's listed results, in the order of `results`: date, term,
// assessment, category, the result's short text (with the "entschuldigt" badge) and the comment.
std::string student_grade_rows(const Subject& subject, const std::vector<ResultEntry>& results);

// The trend chart's points: one SVG circle per point, titled with the point's title.
std::string trend_points_svg(const GradeTrend& trend);

}  // namespace pennrix::pages
