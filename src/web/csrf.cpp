/*
 * Creates, masks and checks the form token that ties a posted form to the visitor's cookie. The
 * cookie holds the plain secret; each token carries a random mask and the secret shifted by it,
 * character by character within a fixed alphabet. Checking a request looks at its origin first,
 * then the cookie, and finally undoes the mask and compares the secrets.
 */
#include "web/csrf.h"

#include "core/crypto.h"
#include "web/request_security.h"

namespace pennrix::web {

namespace {

constexpr std::string_view ALPHABET =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::int64_t CSRF_COOKIE_SECONDS = 31449600;  // 52 weeks

bool in_alphabet(std::string_view text) {
    // Empty text passes, so callers check the length as well.
    return text.find_first_not_of(ALPHABET) == std::string_view::npos;
}

bool is_safe_method(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE";
}

std::string submitted_token(const Request& request) {
    // A form field takes precedence even when it is empty; the header counts only if the field is
    // absent.
    if (auto field = request.form.get(CSRF_FIELD_NAME))
        return *field;
    return request.headers.get(CSRF_HEADER_NAME).value_or("");
}

}  // namespace

std::string new_csrf_secret() {
    return core::random_alphanumeric(CSRF_SECRET_LENGTH);
}

bool is_valid_csrf_secret(std::string_view secret) {
    return secret.size() == CSRF_SECRET_LENGTH && in_alphabet(secret);
}

std::string mask_csrf_secret(std::string_view secret) {
    std::string mask = core::random_alphanumeric(CSRF_SECRET_LENGTH);
    std::string token = mask;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        // Needs a secret of at most 32 characters from the alphabet, since find() must succeed.
        // With secret "c" (2) and mask "9" (61), 63 % 62 = 1 gives "b".
        auto shifted = (ALPHABET.find(secret[i]) + ALPHABET.find(mask[i])) % ALPHABET.size();
        token += ALPHABET[shifted];
    }
    return token;
}

std::optional<std::string> unmask_csrf_token(std::string_view token) {
    if (token.size() != 2 * CSRF_SECRET_LENGTH || !in_alphabet(token))
        return std::nullopt;
    std::string secret;
    for (std::size_t i = 0; i < CSRF_SECRET_LENGTH; ++i) {
        auto mask = ALPHABET.find(token[i]);
        auto cipher = ALPHABET.find(token[CSRF_SECRET_LENGTH + i]);
        // Adding the alphabet size first keeps the unsigned difference from wrapping: "b" under
        // mask "9" is (1 + 62 - 61) % 62 = 2, again "c".
        secret += ALPHABET[(cipher + ALPHABET.size() - mask) % ALPHABET.size()];
    }
    return secret;
}

CsrfVerdict check_csrf(const Request& request, const config::Settings& settings) {
    if (is_safe_method(request.method))
        return CsrfVerdict::Accepted;
    // An Origin header settles this step alone; the Referer is consulted only on secure requests
    // without one.
    if (auto origin = request.headers.get("Origin")) {
        if (!is_origin_allowed(*origin, request, settings))
            return CsrfVerdict::ForeignOrigin;
    } else if (is_secure_request(request, settings)) {
        auto referer = request.headers.get("Referer");
        if (!referer || !is_referer_allowed(*referer, request, settings)) {
            return CsrfVerdict::BadReferer;
        }
    }
    auto cookie = request.cookies.find(std::string(CSRF_COOKIE_NAME));
    if (cookie == request.cookies.end() || !is_valid_csrf_secret(cookie->second)) {
        return CsrfVerdict::MissingCookie;
    }
    auto secret = unmask_csrf_token(submitted_token(request));
    // Tokens differ in their masks, so the unmasked secrets are compared, in constant time so that
    // the duration does not tell how much matched. A missing token is empty, fails the length
    // check and ends here too.
    if (!secret || !core::constant_time_equals(*secret, cookie->second)) {
        return CsrfVerdict::BadToken;
    }
    return CsrfVerdict::Accepted;
}

Cookie csrf_cookie(std::string secret, const config::Settings& settings) {
    return Cookie{.name = std::string(CSRF_COOKIE_NAME),
                  .value = std::move(secret),
                  .max_age = CSRF_COOKIE_SECONDS,
                  .secure = settings.csrf_cookie_secure};
}

}  // namespace pennrix::web
