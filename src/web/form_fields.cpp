// Field configuration and the cleaning of one submitted value, with the German messages.
#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "core/image_check.h"
#include "core/number_format.h"
#include "core/text.h"
#include "web/form.h"

namespace pennrix::web {

namespace {

constexpr std::string_view REQUIRED = "Dieses Feld ist zwingend erforderlich.";
constexpr std::string_view INVALID_NUMBER = "Bitte eine gültige Zahl eingeben.";
constexpr std::string_view INVALID_WHOLE_NUMBER = "Bitte eine ganze Zahl eingeben.";
constexpr std::string_view INVALID_DATE = "Bitte ein gültiges Datum eingeben.";
constexpr std::string_view INVALID_EMAIL = "Bitte eine gültige E-Mail-Adresse eingeben.";
constexpr std::string_view IMAGE_TOO_LARGE = "Das Bild ist zu groß (höchstens 10 MB).";
constexpr std::string_view NOT_AN_IMAGE =
    "Bitte ein gültiges Bild hochladen (JPEG oder PNG). Die Datei ist kein Bild oder ist "
    "beschädigt.";
constexpr std::string_view EMPTY_FILE = "Die hochgeladene Datei ist leer.";
constexpr std::string_view NUL_CHARACTER = "Nullzeichen sind nicht erlaubt.";
constexpr std::size_t EMAIL_MAX_LENGTH = 254;

std::string german_number(const core::Decimal& value) {
    return core::format_decimal_de(value);
}

// Characters, not bytes: "Müller" is six long.
std::size_t character_count(std::string_view text) {
    // Counts UTF-8 code points. Continuation bytes have the form 10xxxxxx and are skipped, so "ü"
    // (0xC3 0xBC) counts once, at 0xC3.
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool all_digits(std::string_view text) {
    // Empty text gives false, which is how clean_integer refuses a lone sign.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A typed decimal with its digit counts as a decimal number has them: "0" has one digit,
// "0.05" two (both after the point), "12.50" four with two places.
struct DecimalInput {
    core::Decimal value;
    int digits = 0;
    int places = 0;
};

// Counts digits on the parsed number's plain text, not on what was typed, so sign and leading
// zeros don't use up the field's digit limit.
std::optional<DecimalInput> read_decimal(std::string_view text) {
    auto value = core::parse_decimal_input(text);
    if (!value)
        return std::nullopt;
    std::string plain = value->abs().str();
    auto point = plain.find('.');
    std::string_view whole = std::string_view(plain).substr(0, point);
    // For "12.50" the point is at index 2 of 5 characters, so places is 5 - 2 - 1 = 2. Without a
    // point, substr above takes the whole text.
    int places = point == std::string::npos ? 0 : static_cast<int>(plain.size() - point - 1);
    auto significant = whole.find_first_not_of('0');
    int whole_digits =
        significant == std::string_view::npos ? 0 : static_cast<int>(whole.size() - significant);
    // A zero before the point counts only when nothing follows it: "0.05" has no whole digits and
    // two places, giving 2, while "0" gives max(0, 1) = 1.
    int digits = whole_digits > 0 ? whole_digits + places : std::max(places, 1);
    return DecimalInput{*value, digits, places};
}

// Both limits are inclusive, and a limit that isn't set is not checked. Shared by decimal and
// whole number fields.
void check_range(const Field& field, const core::Decimal& value, std::vector<std::string>& errors) {
    if (field.min_value() && value < *field.min_value()) {
        errors.push_back(fmt::format("Dieser Wert muss größer oder gleich {} sein.",
                                     german_number(*field.min_value())));
    }
    if (field.max_value() && value > *field.max_value()) {
        errors.push_back(fmt::format("Dieser Wert muss kleiner oder gleich {} sein.",
                                     german_number(*field.max_value())));
    }
}

void clean_decimal(const Field& field, const std::string& text, CleanResult& result) {
    auto input = read_decimal(text);
    if (!input) {
        result.errors.emplace_back(INVALID_NUMBER);
        return;
    }
    // A max_digits of 0 switches off all three digit rules and also the quantize at the end.
    if (field.max_digits() > 0) {
        int whole_digits = input->digits - input->places;
        // With digits(5, 2), max_whole is 3. The input 1234.5 has five digits and one place, so it
        // passes the first two rules and fails only the third, with 4 whole digits against 3.
        int max_whole = field.max_digits() - field.places();
        if (input->digits > field.max_digits()) {
            result.errors.push_back(fmt::format(
                "Bitte nicht mehr als {} Ziffern insgesamt eingeben.", field.max_digits()));
        } else if (input->places > field.places()) {
            result.errors.push_back(
                fmt::format("Bitte nicht mehr als {} Nachkommastellen eingeben.", field.places()));
        } else if (whole_digits > max_whole) {
            result.errors.push_back(
                fmt::format("Bitte nicht mehr als {} Ziffern vor dem Komma eingeben.", max_whole));
        }
        // A number that breaks a digit rule gets that one message and no range message on top.
        if (!result.errors.empty())
            return;
    }
    check_range(field, input->value, result.errors);
    if (!result.errors.empty())
        return;
    // The rules above have already refused surplus places, so quantize only brings a shorter
    // number such as 2.5 to the field's places and never rounds digits away.
    result.value = field.max_digits() > 0 ? input->value.quantize(field.places()) : input->value;
}

// The text must not be empty, because its first character is read without a check; clean_field
// handles empty input before calling this.
void clean_integer(const Field& field, std::string_view text, CleanResult& result) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    std::int64_t number = 0;
    // from_chars reads a leading minus itself but refuses a plus, so only the plus is skipped
    // here.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
    // The digit test catches what from_chars alone would let through: for "+-5" the parse starts
    // at "-5" and succeeds, but the text after the first sign is "-5", not digits. A number too
    // large for 64 bits fails through the error code and gets the same message.
    if (!all_digits(digits) || error != std::errc() || end != text.data() + text.size()) {
        result.errors.emplace_back(INVALID_WHOLE_NUMBER);
        return;
    }
    // Field limits are stored as decimals, so the number is converted for the comparison only; the
    // cleaned value stays an int64.
    check_range(field, core::Decimal(number), result.errors);
    if (result.errors.empty())
        result.value = number;
}

bool is_email_local_char(char c) {
    // The cast matters because isalnum is undefined for negative values, which bytes of non-ASCII
    // characters can be where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// Needs at least two labels, so a bare host name fails.
bool is_valid_domain(std::string_view domain) {
    auto labels = core::split(domain, '.');
    if (labels.size() < 2)
        return false;
    for (const auto& label : labels) {
        // The empty test must come first, since front and back are undefined on an empty label. It
        // also refuses doubled, leading and trailing dots.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        }
    }
    const auto& top = labels.back();
    // The last label needs two characters and at least one that isn't a digit: "shop.de" passes,
    // "shop.d" and "shop.44" fail.
    return top.size() >= 2 && !all_digits(top);
}

bool is_valid_email(std::string_view text) {
    // Splitting at the last @ leaves an earlier one in the local part, where the character test
    // refuses it. An @ at the very start is refused here, so front and back below have a character
    // to read.
    auto at = text.rfind('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    auto local = text.substr(0, at);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : local) {
        // Dots are let through because their placement was checked above.
        if (c != '.' && !is_email_local_char(c))
            return false;
    }
    return is_valid_domain(text.substr(at + 1));
}

void clean_text(const Field& field, const std::string& text, CleanResult& result) {
    // A std::string can hold a NUL in the middle, so it has to be searched for explicitly.
    if (text.find('\0') != std::string::npos) {
        result.errors.emplace_back(NUL_CHARACTER);
        return;
    }
    // A limit of 0 means unlimited. Text and long text without a limit fall back to 0, e-mail
    // fields to EMAIL_MAX_LENGTH.
    auto limit = field.kind() == FieldKind::Email ? field.length_limit().value_or(EMAIL_MAX_LENGTH)
                                                  : field.length_limit().value_or(0);
    auto length = character_count(text);
    if (limit > 0 && length > limit) {
        result.errors.push_back(fmt::format(
            "Bitte höchstens {} Zeichen eingeben (eingegeben: {} Zeichen).", limit, length));
        return;
    }
    // The shape is checked after the length, so an overlong entry gets only the length message.
    if (field.kind() == FieldKind::Email && !is_valid_email(text)) {
        result.errors.emplace_back(INVALID_EMAIL);
        return;
    }
    result.value = text;
}

// The submitted text must equal a configured value byte for byte; labels play no part. The message
// quotes what was sent, so it has to be escaped when shown, as error_list does.
void clean_choice(const Field& field, const std::string& text, CleanResult& result) {
    for (const auto& choice : field.choice_list()) {
        if (choice.value == text) {
            result.value = text;
            return;
        }
    }
    result.errors.push_back(
        fmt::format("Bitte eine gültige Auswahl treffen. „{}“ steht nicht zur Auswahl.", text));
}

// A spooled upload is checked from its file, so a large one is never read into memory whole.
bool is_accepted_upload_image(const UploadedFile& upload) {
    return upload.spooled_path ? core::is_accepted_image_file(*upload.spooled_path)
                               : core::is_accepted_image(upload.content);
}

void clean_upload(const Field& field, const UploadedFile* upload, CleanResult& result) {
    // Browsers send an empty part without a file name when nothing was chosen.
    bool chosen = upload != nullptr && (upload->size > 0 || !upload->file_name.empty());
    if (!chosen) {
        if (field.required())
            result.errors.emplace_back(REQUIRED);
        return;
    }
    if (upload->size == 0) {
        result.errors.emplace_back(EMPTY_FILE);
        return;
    }
    if (field.kind() == FieldKind::Image && upload->size > core::MAX_IMAGE_BYTES) {
        result.errors.emplace_back(IMAGE_TOO_LARGE);
        return;
    }
    if (field.kind() == FieldKind::Image && !is_accepted_upload_image(*upload)) {
        result.errors.emplace_back(NOT_AN_IMAGE);
        return;
    }
    result.value = upload;
}

// Browsers send nothing for an unticked box, so a missing value is false. The spelled-out
// negatives are compared in lower case, so "False" and "OFF" are unticked too; other non-empty
// text, such as "on", is ticked.
bool is_ticked(const std::optional<std::string>& raw) {
    if (!raw)
        return false;
    std::string value = core::ascii_lower(*raw);
    return !value.empty() && value != "false" && value != "0" && value != "off";
}

}  // namespace

Field::Field(FieldKind kind, std::string name, std::string label)
    : m_kind(kind), m_name(std::move(name)), m_label(std::move(label)) {
    // Requiring a checkbox means it must be ticked, so booleans start optional while the other
    // kinds keep the member default of true.
    if (kind == FieldKind::Boolean)
        m_required = false;
}

Field& Field::optional() {
    m_required = false;
    return *this;
}

Field& Field::require() {
    m_required = true;
    return *this;
}

Field& Field::max_length(std::size_t limit) {
    m_max_length = limit;
    return *this;
}

Field& Field::keep_whitespace() {
    m_strip = false;
    return *this;
}

// The places are part of max_digits: digits(5, 2) leaves three digits before the comma.
Field& Field::digits(int max_digits, int places) {
    m_max_digits = max_digits;
    m_places = places;
    return *this;
}

Field& Field::min(core::Decimal limit) {
    m_min = std::move(limit);
    return *this;
}

Field& Field::max(core::Decimal limit) {
    m_max = std::move(limit);
    return *this;
}

Field& Field::choices(std::vector<Choice> choices) {
    m_choices = std::move(choices);
    return *this;
}

Field& Field::initial(std::string text) {
    m_initial = std::move(text);
    return *this;
}

Field& Field::help(std::string text) {
    m_help = std::move(text);
    return *this;
}

Field& Field::rows(int count) {
    m_rows = count;
    return *this;
}

Field& Field::placeholder(std::string text) {
    m_placeholder = std::move(text);
    return *this;
}

Field& Field::accept(std::string types) {
    m_accept = std::move(types);
    return *this;
}

Field& Field::multiple() {
    m_multiple = true;
    return *this;
}

// Uploads and checkboxes return early because they have their own idea of empty. The remaining
// kinds share one empty check, so the helpers in the switch receive non-empty text.
CleanResult clean_field(const Field& field, const std::optional<std::string>& raw,
                        const UploadedFile* upload) {
    CleanResult result;
    if (field.kind() == FieldKind::File || field.kind() == FieldKind::Image) {
        clean_upload(field, upload, result);
        return result;
    }
    if (field.kind() == FieldKind::Boolean) {
        bool ticked = is_ticked(raw);
        if (!ticked && field.required())
            result.errors.emplace_back(REQUIRED);
        // The state is stored even beside an error, so a boolean field has a boolean value here in
        // either case.
        result.value = ticked;
        return result;
    }
    // A choice is compared exactly with its configured values, so trimming could break a value
    // that begins or ends with a space.
    bool strip = field.strips() && field.kind() != FieldKind::Choice;
    std::string text = strip ? core::trim(raw.value_or("")) : raw.value_or("");
    // With stripping on, input of blanks alone ends up here and counts as not filled in.
    if (text.empty()) {
        if (field.required())
            result.errors.emplace_back(REQUIRED);
        // Text kinds give an empty string, while numbers and dates stay monostate, which keeps an
        // empty number field distinct from a typed 0.
        if (field.kind() == FieldKind::Text || field.kind() == FieldKind::LongText ||
            field.kind() == FieldKind::Email || field.kind() == FieldKind::Choice) {
            result.value = std::string();
        }
        return result;
    }
    switch (field.kind()) {
        case FieldKind::Decimal:
            clean_decimal(field, text, result);
            break;
        case FieldKind::Integer:
            clean_integer(field, text, result);
            break;
        case FieldKind::Date: {
            auto date = core::Date::parse_iso(text);
            // Date inputs submit ISO dates, so that form is tried first; the German form covers
            // dates typed by hand.
            if (!date)
                date = core::Date::parse_german(text);
            if (date) {
                result.value = *date;
            } else {
                result.errors.emplace_back(INVALID_DATE);
            }
            break;
        }
        case FieldKind::Choice:
            clean_choice(field, text, result);
            break;
        // Text, long text and e-mail arrive here; file, image and boolean fields have already
        // returned.
        default:
            clean_text(field, text, result);
    }
    return result;
}

}  // namespace pennrix::web
