/*
 * Holds a form's fields, the data submitted for them, and the cleaned values and errors. Fields
 * are added first, bind takes in a request, is_valid runs clean_field over the fields, and the
 * typed getters read the values it stored. Values and errors are kept under the field's own name;
 * the prefix appears only in the names the browser sends, which html_name builds. Uploaded files
 * are not copied, so the list given to bind must outlive their use through the form.
 */
#include "web/form.h"

#include <stdexcept>
#include <utility>

#include "web/html.h"

namespace pennrix::web {

namespace {

// errors() returns a reference, so the case without errors needs an object that lasts.
const std::vector<std::string> NO_ERRORS;

std::string join_labels(const std::vector<std::string>& labels) {
    std::string text;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Only the last separator is a word: three labels give "A, B und C", two give "A und B",
        // and one stands alone.
        if (i > 0)
            text += (i + 1 == labels.size()) ? " und " : ", ";
        text += labels[i];
    }
    return text;
}

}  // namespace

std::string unique_together_message(std::string_view record_label,
                                    const std::vector<std::string>& field_labels) {
    return std::string(record_label) + " mit diesen Werten für " + join_labels(field_labels) +
           " existiert bereits.";
}

std::string csrf_hidden_input(std::string_view csrf_token) {
    // Escaped, so that no character of the token can end the attribute early.
    return "<input type=\"hidden\" name=\"csrf_token\" value=\"" + html_escape(csrf_token) + "\">";
}

Form::Form(std::string prefix) : m_prefix(std::move(prefix)) {}

Field& Form::add(FieldKind kind, std::string name, std::string label) {
    for (const auto& existing : m_fields) {
        // Values and errors are stored by name, so two fields of one name would overwrite each
        // other's results.
        if (existing.name() == name)
            throw std::invalid_argument("Feld doppelt: " + name);
    }
    // Hands out the stored field itself, so settings chained onto the result, such as max_length,
    // apply to the form's own field.
    return m_fields.emplace_back(kind, std::move(name), std::move(label));
}

Field& Form::add_text(std::string name, std::string label, std::size_t max_length) {
    return add(FieldKind::Text, std::move(name), std::move(label)).max_length(max_length);
}

Field& Form::add_long_text(std::string name, std::string label) {
    return add(FieldKind::LongText, std::move(name), std::move(label));
}

Field& Form::add_decimal(std::string name, std::string label, int max_digits, int places) {
    return add(FieldKind::Decimal, std::move(name), std::move(label)).digits(max_digits, places);
}

Field& Form::add_integer(std::string name, std::string label) {
    return add(FieldKind::Integer, std::move(name), std::move(label));
}

Field& Form::add_small_count(std::string name, std::string label) {
    return add_integer(std::move(name), std::move(label)).min(0).max(32767);
}

Field& Form::add_date(std::string name, std::string label) {
    return add(FieldKind::Date, std::move(name), std::move(label));
}

Field& Form::add_choice(std::string name, std::string label, std::vector<Choice> choices) {
    return add(FieldKind::Choice, std::move(name), std::move(label)).choices(std::move(choices));
}

Field& Form::add_boolean(std::string name, std::string label) {
    return add(FieldKind::Boolean, std::move(name), std::move(label));
}

Field& Form::add_email(std::string name, std::string label) {
    return add(FieldKind::Email, std::move(name), std::move(label));
}

Field& Form::add_file(std::string name, std::string label) {
    return add(FieldKind::File, std::move(name), std::move(label));
}

Field& Form::add_image(std::string name, std::string label) {
    return add(FieldKind::Image, std::move(name), std::move(label));
}

void Form::bind(const Request& request) {
    bind(request.form, request.files);
}

void Form::bind(const FormData& data, const std::vector<UploadedFile>& files) {
    m_bound = true;
    m_validated = false;
    m_data = data;
    m_uploads.clear();
    // Only addresses are kept, unlike the text data, which is copied. The vector passed in must
    // not be destroyed or grow while the form's uploads are in use.
    for (const auto& file : files)
        m_uploads.push_back(&file);
}

std::string Form::html_name(std::string_view name) const {
    // Prefix "a" and field "name" give "a-name", so several forms can share one page and one
    // request without their fields clashing.
    return m_prefix.empty() ? std::string(name) : m_prefix + "-" + std::string(name);
}

Field& Form::field(std::string_view name) {
    // Runs the const search and takes the const off again, which is allowed because this object is
    // not const.
    return const_cast<Field&>(std::as_const(*this).field(name));
}

const Field& Form::field(std::string_view name) const {
    for (const auto& candidate : m_fields) {
        if (candidate.name() == name)
            return candidate;
    }
    // An unknown name throws here, whereas value() and the getters built on it answer with an
    // empty value.
    throw std::out_of_range("Kein Feld " + std::string(name));
}

bool Form::is_valid() {
    // A form that was not sent is not checked either, so a page shown for the first time carries
    // no errors from cleaning.
    if (!m_bound)
        return false;
    // Cleaning runs once per bind, because add_error appends and a second run would repeat each
    // message. The result is read from has_errors on every call, so an error added by the caller
    // after the first check still makes the form invalid.
    if (!m_validated) {
        m_validated = true;
        for (const auto& field : m_fields) {
            std::string sent_name = html_name(field.name());
            if (field.takes_several()) {
                clean_several(field, sent_name);
                continue;
            }
            const UploadedFile* upload = nullptr;
            // There is no break: if several files arrive for a field that takes one, the last is
            // used.
            for (const auto* candidate : m_uploads) {
                if (candidate->field_name == sent_name)
                    upload = candidate;
            }
            auto result = clean_field(field, m_data.get(sent_name), upload);
            // Stored whether or not errors came with it, so values should be read only after
            // is_valid has returned true.
            m_values[field.name()] = std::move(result.value);
            for (auto& message : result.errors)
                add_error(field.name(), std::move(message));
        }
    }
    return !has_errors();
}

void Form::clean_several(const Field& field, const std::string& sent_name) {
    std::vector<const UploadedFile*> cleaned;
    std::vector<std::string> messages;
    for (const auto* candidate : m_uploads) {
        if (candidate->field_name != sent_name)
            continue;
        // Every file is checked alone, and its messages name it.
        Field single = field;
        // Changed on the copy only, so the field itself stays required. Whether anything was
        // chosen is a question for the whole list and is settled after the loop.
        single.optional();
        auto result = clean_field(single, std::nullopt, candidate);
        for (auto& message : result.errors)
            messages.push_back("„" + candidate->file_name + "“: " + message);
        // Only files that came through cleaning are kept: with one accepted and one refused, the
        // list holds one file and the field still has an error.
        if (std::holds_alternative<const UploadedFile*>(result.value))
            cleaned.push_back(candidate);
    }
    if (cleaned.empty() && messages.empty())
        messages = clean_field(field, std::nullopt, nullptr).errors;  // required, nothing chosen
    // The first file also becomes the plain value, so upload() works for such a field too. This
    // has to happen before the list is moved away in the next step.
    m_values[field.name()] = cleaned.empty() ? FieldValue{} : FieldValue{cleaned.front()};
    m_several[field.name()] = std::move(cleaned);
    for (auto& message : messages)
        add_error(field.name(), std::move(message));
}

std::vector<const UploadedFile*> Form::uploads(std::string_view name) const {
    // A field that takes several files has an entry once it was checked, even an empty one. Other
    // fields fall back to their single upload and give a list of one or none.
    auto it = m_several.find(name);
    if (it != m_several.end())
        return it->second;
    const UploadedFile* single = upload(name);
    return single ? std::vector<const UploadedFile*>{single} : std::vector<const UploadedFile*>{};
}

const FieldValue& Form::value(std::string_view name) const {
    // Static, so that the reference returned for an unknown or not yet cleaned field stays valid
    // after the call.
    static const FieldValue NOTHING;
    auto it = m_values.find(name);
    return it == m_values.end() ? NOTHING : it->second;
}

std::string Form::text(std::string_view name) const {
    // get_if gives null when another type or nothing is stored, so asking a field of another kind
    // gives an empty text and no exception. The getters below work the same way.
    const auto* text = std::get_if<std::string>(&value(name));
    return text ? *text : std::string();
}

std::optional<core::Decimal> Form::decimal(std::string_view name) const {
    // nullopt tells an empty field from one that holds 0.
    const auto* number = std::get_if<core::Decimal>(&value(name));
    return number ? std::optional(*number) : std::nullopt;
}

std::optional<std::int64_t> Form::integer(std::string_view name) const {
    const auto* number = std::get_if<std::int64_t>(&value(name));
    return number ? std::optional(*number) : std::nullopt;
}

std::optional<core::Date> Form::date(std::string_view name) const {
    const auto* date = std::get_if<core::Date>(&value(name));
    return date ? std::optional(*date) : std::nullopt;
}

bool Form::boolean(std::string_view name) const {
    const auto* ticked = std::get_if<bool>(&value(name));
    // False stands for an unticked box as well as for a field without a value.
    return ticked && *ticked;
}

const UploadedFile* Form::upload(std::string_view name) const {
    // The stored value is itself a pointer, so get_if yields a pointer to that pointer. The file
    // belongs to the list given to bind.
    const auto* file = std::get_if<const UploadedFile*>(&value(name));
    return file ? *file : nullptr;
}

void Form::add_error(std::string_view name, std::string message) {
    // An empty name addresses the form as a whole, for errors that belong to no single field.
    if (name.empty()) {
        m_form_errors.push_back(std::move(message));
        return;
    }
    // The name is not compared with the fields, so an error under an unknown name also makes the
    // form invalid.
    m_errors[std::string(name)].push_back(std::move(message));
}

const std::vector<std::string>& Form::errors(std::string_view name) const {
    auto it = m_errors.find(name);
    return it == m_errors.end() ? NO_ERRORS : it->second;
}

bool Form::has_errors() const {
    if (!m_form_errors.empty())
        return true;
    for (const auto& [name, messages] : m_errors) {
        if (!messages.empty())
            return true;
    }
    return false;
}

std::string Form::display_value(std::string_view name) const {
    // Before bind the page shows the initial value, afterwards the text as it was sent, even if it
    // was refused, so that the user can correct it. An unknown name throws only in the first case,
    // through field().
    if (!m_bound)
        return field(name).initial_text();
    return m_data.get_or(html_name(name), "");
}

bool Form::is_multipart() const {
    for (const auto& field : m_fields) {
        // Browsers send a file's content only in multipart/form-data, so a single such field
        // decides the encoding of the whole form.
        if (field.kind() == FieldKind::File || field.kind() == FieldKind::Image)
            return true;
    }
    return false;
}

}  // namespace pennrix::web
