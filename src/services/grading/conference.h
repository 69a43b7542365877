// The class conference matrix: every student's standing in every subject, banded and ordered by
// risk.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/decimal.h"
#include "records/school_structure.h"
#include "services/grading/standing.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// A standing of at least this is negative.
inline const core::Decimal CONFERENCE_NEGATIVE_THRESHOLD = core::Decimal::parse("4.50").value();
// A standing of at least this (and below the negative one) is borderline.
inline const core::Decimal CONFERENCE_BORDERLINE_THRESHOLD = core::Decimal::parse("3.50").value();
// A standing below this is good.
inline const core::Decimal CONFERENCE_GOOD_THRESHOLD = core::Decimal::parse("2.50").value();

// The term parameter and the standing of a standing row that it shows.
struct ConferenceTerm {
    std::string_view key;
    Standing StudentStandingRow::*standing;
};
inline constexpr std::array<ConferenceTerm, 3> CONFERENCE_TERMS = {{
    {"1", &StudentStandingRow::midyear},
    {"2", &StudentStandingRow::secondterm},
    {"gesamt", &StudentStandingRow::overall},
}};
inline constexpr std::string_view CONFERENCE_DEFAULT_TERM = "gesamt";

// Band names, as returned by conference_band.
inline constexpr std::string_view BAND_NEGATIVE = "negativ";
inline constexpr std::string_view BAND_BORDERLINE = "grenzfall";
inline constexpr std::string_view BAND_NEUTRAL = "neutral";
inline constexpr std::string_view BAND_GOOD = "gut";
inline constexpr std::string_view BAND_NONE = "none";

// "none" without standing; "negativ" from 4.50, "grenzfall" from 3.50, "gut" below 2.50, else
// "neutral".
std::string_view conference_band(const std::optional<core::Decimal>& standing);
// What a page writes beside a standing of a risk band, the same on every page: "negativ",
// "Grenzfall"; empty for the other bands.
std::string_view band_label(std::string_view band);

struct ConferenceCell {
    records::ClassGroup class_group;
    std::optional<core::Decimal> standing;  // two places
    std::string_view band;
};

struct ConferenceRow {
    records::Student student;
    std::vector<ConferenceCell> cells;  // one per subject, in column order
    int negativ_count = 0;
    int grenzfall_count = 0;
    std::optional<core::Decimal> average;  // mean of the present standings, two places
    std::optional<core::Decimal> worst;    // the largest standing
};

struct ColumnAverage {
    records::ClassGroup class_group;
    std::optional<core::Decimal> average;  // two places; nothing when no student has a standing
};

struct ConferenceMatrix {
    std::vector<ConferenceRow> rows;  // in risk order
    std::vector<ColumnAverage> column_averages;
};

// One batch computation per subject over its active categories in name order. `term` is a key
// of CONFERENCE_TERMS; any other value shows the whole-year standing. Rows are ordered by
// negative count, borderline count, worst standing (each larger first; no standing counts as
// 0), then last and first name lower-cased in code-point order; ties keep the given order.
ConferenceMatrix build_conference_matrix(db::Connection& db,
                                         std::span<const records::Student> students,
                                         std::span<const records::ClassGroup> class_groups,
                                         std::string_view term = CONFERENCE_DEFAULT_TERM);

}  // namespace pennrix::services
