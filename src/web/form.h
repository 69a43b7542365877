// Forms: typed fields bound to posted data, cleaned values, German messages, rendered widgets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"
#include "web/form_data.h"
#include "web/request.h"

namespace pennrix::web {

enum class FieldKind {
    Text,
    LongText,
    Decimal,
    Integer,
    Date,
    Choice,
    Boolean,
    Email,
    File,   // any uploaded file (a CSV list, for instance)
    Image,  // an uploaded JPEG or PNG that decodes
};

struct Choice {
    std::string value;
    std::string label;
};

// The cleaned value of a field: nothing (empty optional field), text (text, long text, e-mail,
// choice), a decimal with the field's places, a whole number, a date, a boolean or the upload.
using FieldValue = std::variant<std::monostate, std::string, core::Decimal, std::int64_t,
                                core::Date, bool, const UploadedFile*>;

class Field {
  public:
    Field(FieldKind kind, std::string name, std::string label);

    // Configuration, chainable: form.add_text("name", "Name", 120).optional();
    Field& optional();
    Field& require();  // for a checkbox that must be ticked
    Field& max_length(std::size_t limit);
    Field& keep_whitespace();  // text is stripped unless this is set
    Field& digits(int max_digits, int places);
    Field& min(core::Decimal limit);
    Field& max(core::Decimal limit);
    Field& choices(std::vector<Choice> choices);
    // Display text for an unbound form (decimal comma, ISO date for date inputs, "1" for a
    // ticked box, the choice's value).
    Field& initial(std::string text);
    Field& help(std::string text);
    // Widget details: rows of a text area, a placeholder, the file types a file chooser offers.
    Field& rows(int count);
    Field& placeholder(std::string text);
    Field& accept(std::string types);
    // A file field that takes several files at once (Form::uploads gives them all).
    Field& multiple();

    FieldKind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    const std::string& label() const { return m_label; }
    bool required() const { return m_required; }
    std::optional<std::size_t> length_limit() const { return m_max_length; }
    bool strips() const { return m_strip; }
    int max_digits() const { return m_max_digits; }
    int places() const { return m_places; }
    const std::optional<core::Decimal>& min_value() const { return m_min; }
    const std::optional<core::Decimal>& max_value() const { return m_max; }
    const std::vector<Choice>& choice_list() const { return m_choices; }
    const std::string& initial_text() const { return m_initial; }
    const std::string& help_text() const { return m_help; }
    int row_count() const { return m_rows; }
    const std::string& placeholder_text() const { return m_placeholder; }
    const std::string& accepted_types() const { return m_accept; }
    bool takes_several() const { return m_multiple; }

  private:
    FieldKind m_kind;
    std::string m_name;
    std::string m_label;
    bool m_required = true;
    std::optional<std::size_t> m_max_length;
    bool m_strip = true;
    int m_max_digits = 0;  // 0: no digit rule
    int m_places = 0;
    std::optional<core::Decimal> m_min;
    std::optional<core::Decimal> m_max;
    std::vector<Choice> m_choices;
    std::string m_initial;
    std::string m_help;
    int m_rows = 4;
    std::string m_placeholder;
    std::string m_accept;
    bool m_multiple = false;
};

// The result of cleaning one submitted value.
struct CleanResult {
    FieldValue value;
    std::vector<std::string> errors;
};

// Cleans the submitted text (none when the field was not sent) or upload of one field.
CleanResult clean_field(const Field& field, const std::optional<std::string>& raw,
                        const UploadedFile* upload);

class Form {
  public:
    // With a prefix, every field is sent as "<prefix>-<name>" (several forms on one page).
    explicit Form(std::string prefix = {});

    Field& add_text(std::string name, std::string label, std::size_t max_length);
    Field& add_long_text(std::string name, std::string label);
    Field& add_decimal(std::string name, std::string label, int max_digits, int places);
    Field& add_integer(std::string name, std::string label);
    // A whole number from 0 to 32767.
    Field& add_small_count(std::string name, std::string label);
    Field& add_date(std::string name, std::string label);
    Field& add_choice(std::string name, std::string label, std::vector<Choice> choices);
    // A checkbox; optional (unticked is false) unless made required.
    Field& add_boolean(std::string name, std::string label);
    Field& add_email(std::string name, std::string label);
    Field& add_file(std::string name, std::string label);
    // An uploaded JPEG or PNG picture.
    Field& add_image(std::string name, std::string label);

    // Binds the posted fields and files. The form keeps pointers to the request's uploads, so
    // it must not outlive the request.
    void bind(const Request& request);
    void bind(const FormData& data, const std::vector<UploadedFile>& files = {});
    bool is_bound() const { return m_bound; }
    // Validates once: false for an unbound form or any field or form error.
    bool is_valid();

    // Cleaned values (after is_valid); text gives "" and the others none for an empty field.
    const FieldValue& value(std::string_view name) const;
    std::string text(std::string_view name) const;
    std::optional<core::Decimal> decimal(std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view name) const;
    std::optional<core::Date> date(std::string_view name) const;
    bool boolean(std::string_view name) const;
    const UploadedFile* upload(std::string_view name) const;
    // Every file chosen in a field that takes several, in upload order (after is_valid).
    std::vector<const UploadedFile*> uploads(std::string_view name) const;

    // An error beside a field, or, with an empty name, above the form (uniqueness rules).
    void add_error(std::string_view name, std::string message);
    const std::vector<std::string>& errors(std::string_view name) const;
    const std::vector<std::string>& form_errors() const { return m_form_errors; }
    bool has_errors() const;

    const Field& field(std::string_view name) const;
    // For setting up a field after the form was built (an edit page's stored values).
    Field& field(std::string_view name);
    const std::deque<Field>& fields() const { return m_fields; }
    std::string html_name(std::string_view name) const;
    // What the widget shows: the submitted text when bound, the initial text otherwise.
    std::string display_value(std::string_view name) const;
    bool is_multipart() const;

    // The hidden form-token input, the form-wide errors and every field's widget.
    std::string render(std::string_view csrf_token) const;
    // One field: label, widget with the value kept (escaped), help and errors beside it.
    std::string render_field(std::string_view name) const;

  private:
    Field& add(FieldKind kind, std::string name, std::string label);
    void clean_several(const Field& field, const std::string& sent_name);

    std::string m_prefix;
    std::deque<Field> m_fields;  // a deque keeps returned references valid
    bool m_bound = false;
    bool m_validated = false;
    FormData m_data;
    std::vector<const UploadedFile*> m_uploads;
    std::map<std::string, std::vector<const UploadedFile*>, std::less<>> m_several;
    std::map<std::string, FieldValue, std::less<>> m_values;
    std::map<std::string, std::vector<std::string>, std::less<>> m_errors;
    std::vector<std::string> m_form_errors;
};

// "<record> mit diesen Werten für <A>, <B> und <C> existiert bereits."
std::string unique_together_message(std::string_view record_label,
                                    const std::vector<std::string>& field_labels);

// The hidden input every form carries.
std::string csrf_hidden_input(std::string_view csrf_token);

}  // namespace pennrix::web
