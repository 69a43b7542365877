/*
 * Translates the fixed choices between enum members, their stored form and their German labels,
 * largely by searching small constant tables. The two directions fail differently: unknown text or
 * numbers give no value, while an entry type or participation symbol without a table row is a
 * programming error and throws std::logic_error.
 */
#include "records/choices.h"

#include <stdexcept>

namespace pennrix::records {

int term_number(Term term) {
    return static_cast<int>(term);
}

std::string_view term_label(Term term) {
    return term == Term::FIRST ? "1. Halbjahr" : "2. Halbjahr";
}

std::optional<Term> term_from_number(std::int64_t number) {
    for (Term term : TERMS) {
        // The comparison is made in 64 bits, so a large number is not cut down to a valid term; 0
        // and 3 match nothing.
        if (term_number(term) == number)
            return term;
    }
    return std::nullopt;
}

namespace {

struct EntryTypeText {
    EntryType type;
    std::string_view value;
    std::string_view label;
};

// Serves both directions of the lookup; a new EntryType needs a row here, or entry_type_text
// throws for it.
constexpr std::array<EntryTypeText, 3> ENTRY_TYPE_TEXTS = {{
    {EntryType::NOTE, "note", "Note"},
    {EntryType::POINTS, "points", "Punkte"},
    {EntryType::PARTICIPATION, "participation", "Mitarbeit"},
}};

const EntryTypeText& entry_type_text(EntryType type) {
    for (const auto& text : ENTRY_TYPE_TEXTS) {
        if (text.type == type)
            return text;
    }
    throw std::logic_error("unknown entry type");
}

const ParticipationValue& participation_entry(ParticipationSymbol symbol) {
    for (const auto& entry : PARTICIPATION_VALUES) {
        if (entry.member == symbol)
            return entry;
    }
    throw std::logic_error("unknown participation symbol");
}

}  // namespace

std::string_view entry_type_value(EntryType type) {
    return entry_type_text(type).value;
}
std::string_view entry_type_label(EntryType type) {
    return entry_type_text(type).label;
}

std::optional<EntryType> entry_type_from_value(std::string_view value) {
    for (const auto& text : ENTRY_TYPE_TEXTS) {
        if (text.value == value)
            return text.type;
    }
    return std::nullopt;
}

std::string_view participation_symbol_text(ParticipationSymbol symbol) {
    return participation_entry(symbol).symbol;
}

std::optional<ParticipationSymbol> participation_symbol_from_text(std::string_view text) {
    for (const auto& entry : PARTICIPATION_VALUES) {
        if (entry.symbol == text)
            return entry.member;
    }
    return std::nullopt;
}

int participation_grade(ParticipationSymbol symbol) {
    return participation_entry(symbol).grade;
}

core::Decimal PointStepChoice::decimal() const {
    // Reads the parse result without a check, so value must be valid decimal text, as the entries
    // of POINT_STEP_CHOICES are.
    return *core::Decimal::parse(value);
}

// The pointer leads into the constant table and stays valid for the whole program.
const PointStepChoice* find_point_step(const core::Decimal& step) {
    for (const auto& choice : POINT_STEP_CHOICES) {
        if (choice.decimal() == step)
            return &choice;
    }
    return nullptr;
}

}  // namespace pennrix::records
