// Escaping of text placed into HTML, the same rules the templates apply.
#pragma once

#include <string>
#include <string_view>

namespace pennrix::web {

// & < > " ' become entities; safe inside element text and quoted attributes.
std::string html_escape(std::string_view text);

}  // namespace pennrix::web
