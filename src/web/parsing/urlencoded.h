// Query strings and urlencoded form bodies: percent-decoding, "+" as space, repeated names kept.
#pragma once

#include <string>
#include <string_view>

#include "web/form_data.h"
#include "web/parsing/parse_result.h"

namespace pennrix::web {

// Splits at "&"; empty pieces are skipped, a piece without "=" is a name with an empty value.
// Invalid percent escapes ("%zz", a lone "%") stay as they are; byte sequences that are not UTF-8
// become U+FFFD, so every name and value is valid UTF-8. Errors: more than max_fields pairs
// (TooManyFields), more than max_memory_bytes of input (TooLarge).
ParseResult<FormData> parse_urlencoded(std::string_view text, const ParseLimits& limits = {});

// "%41" -> "A"; with plus_as_space "+" -> " ". Invalid escapes stay literally. No UTF-8 check.
std::string percent_decode(std::string_view text, bool plus_as_space);

// The text with every invalid UTF-8 sequence replaced by U+FFFD (overlong forms, surrogates and
// code points above U+10FFFF count as invalid).
std::string replace_invalid_utf8(std::string_view text);

}  // namespace pennrix::web
