// The fixed choices of the grade book: terms, entry types, participation symbols, point steps.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/decimal.h"

namespace pennrix::records {

// A half of the school year; stored as its number.
enum class Term { FIRST = 1, SECOND = 2 };

// How the results of a grading category are entered; stored as "note", "points", "participation".
enum class EntryType { NOTE, POINTS, PARTICIPATION };

// The participation marks, best to worst; stored as the symbol itself.
enum class ParticipationSymbol { PLUS, PLUS_NEUTRAL, NEUTRAL, NEUTRAL_MINUS, MINUS };

inline constexpr std::array<Term, 2> TERMS = {Term::FIRST, Term::SECOND};
inline constexpr std::array<EntryType, 3> ENTRY_TYPES = {EntryType::NOTE, EntryType::POINTS,
                                                         EntryType::PARTICIPATION};

int term_number(Term term);
std::string_view term_label(Term term);  // "1. Halbjahr"
std::optional<Term> term_from_number(std::int64_t number);

std::string_view entry_type_value(EntryType type);  // "points"
std::string_view entry_type_label(EntryType type);  // "Punkte"
std::optional<EntryType> entry_type_from_value(std::string_view value);

struct ParticipationValue {
    ParticipationSymbol member;
    std::string_view symbol;  // stored and shown
    int grade;                // what the symbol is worth
};

inline constexpr std::array<ParticipationValue, 5> PARTICIPATION_VALUES = {{
    {ParticipationSymbol::PLUS, "+", 1},
    {ParticipationSymbol::PLUS_NEUTRAL, "+~", 2},
    {ParticipationSymbol::NEUTRAL, "~", 3},
    {ParticipationSymbol::NEUTRAL_MINUS, "~-", 4},
    {ParticipationSymbol::MINUS, "-", 5},
}};

std::string_view participation_symbol_text(ParticipationSymbol symbol);
// No value for the empty text or anything that is not one of the symbols.
std::optional<ParticipationSymbol> participation_symbol_from_text(std::string_view text);
int participation_grade(ParticipationSymbol symbol);

struct PointStepChoice {
    std::string_view value;  // "0.50", the stored form with the field's two places
    std::string_view label;  // "Halbe Punkte"
    core::Decimal decimal() const;
};

inline constexpr std::array<PointStepChoice, 3> POINT_STEP_CHOICES = {{
    {"1.00", "Ganze Punkte"},
    {"0.50", "Halbe Punkte"},
    {"0.25", "Viertelpunkte"},
}};

// The choice whose value equals `step` numerically (0.5 finds "0.50"), or none.
const PointStepChoice* find_point_step(const core::Decimal& step);

}  // namespace pennrix::records
