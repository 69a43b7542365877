// The form token: a secret in the "csrftoken" cookie, sent back masked in every form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "web/request.h"
#include "web/response.h"

namespace pennrix::web {

inline constexpr std::string_view CSRF_COOKIE_NAME = "csrftoken";
inline constexpr std::string_view CSRF_FIELD_NAME = "csrf_token";
inline constexpr std::string_view CSRF_HEADER_NAME = "X-CSRF-Token";
inline constexpr std::size_t CSRF_SECRET_LENGTH = 32;

// A fresh cookie secret: 32 characters from A-Z a-z 0-9.
std::string new_csrf_secret();
// The token for a form: a random mask followed by the secret shifted by it (64 characters), so
// that the token differs on every page while naming the same secret.
std::string mask_csrf_secret(std::string_view secret);
// The secret a token names; none for a token of the wrong length or alphabet.
std::optional<std::string> unmask_csrf_token(std::string_view token);
bool is_valid_csrf_secret(std::string_view secret);

enum class CsrfVerdict { Accepted, ForeignOrigin, BadReferer, MissingCookie, BadToken };

// The whole check for one request: GET, HEAD, OPTIONS and TRACE pass; every other method needs
// an acceptable Origin (when sent), a Referer for a secure request without Origin, the cookie
// and a token (field "csrf_token" or header "X-CSRF-Token") that names the cookie's secret.
CsrfVerdict check_csrf(const Request& request, const config::Settings& settings);

// The Set-Cookie for the secret: HttpOnly, Secure per settings, SameSite=Lax, one year.
Cookie csrf_cookie(std::string secret, const config::Settings& settings);

}  // namespace pennrix::web
