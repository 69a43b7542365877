/*
 * Builds responses and the pieces they carry: header text for cookies, shared handles for opened
 * files, and pages with a matching Content-Type. The factory functions fill a fresh Response and
 * leave every other field at its default, so callers can still adjust the result. Error pages are
 * put together from a fixed table and go through the HTML factory.
 */
#include "web/response.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace pennrix::web {

std::shared_ptr<const OpenedFile> OpenedFile::open(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor from leaking into programs this process starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    // From here the OpenedFile owns the descriptor, and its destructor closes it once the last
    // shared_ptr is gone.
    return std::make_shared<const OpenedFile>(fd);
}

OpenedFile::~OpenedFile() {
    ::close(m_fd);
}

std::string Cookie::header_value() const {
    std::string text = fmt::format("{}={}; Path={}", name, value, path);
    // Without max_age neither attribute is written, which makes it a session cookie.
    if (max_age) {
        text += fmt::format("; Max-Age={}", *max_age);
        // Repeats the deletion as a date in the past for clients that go by Expires. Browsers tell
        // cookies apart by path too, so a deletion must use the path the cookie was set with.
        if (*max_age == 0)
            text += "; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
    }
    if (http_only)
        text += "; HttpOnly";
    if (secure)
        text += "; Secure";
    if (!same_site.empty())
        text += "; SameSite=" + same_site;
    return text;
}

Response Response::html(std::string body, int status) {
    Response response;
    response.status = status;
    response.headers.set("Content-Type", "text/html; charset=utf-8");
    response.body = std::move(body);
    return response;
}

Response Response::text(std::string body, int status) {
    Response response;
    response.status = status;
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    response.body = std::move(body);
    return response;
}

Response Response::json(std::string body, std::string content_type) {
    Response response;
    response.headers.set("Content-Type", std::move(content_type));
    response.body = std::move(body);
    return response;
}

Response Response::redirect(const std::string& location, int status) {
    Response response;
    response.status = status;
    response.headers.set("Location", location);
    return response;
}

namespace {

struct ErrorText {
    int status;
    const char* title;
    const char* explanation;
};

// The order matters: error() picks the entry for 500 by its index, 4, so a new entry in front of
// it would change the fallback.
constexpr ErrorText ERROR_TEXTS[] = {
    {400, "Ungültige Anfrage (400)", "Die Anfrage konnte nicht verarbeitet werden."},
    {403, "Zugriff verweigert (403)",
     "Die Anfrage wurde abgelehnt, weil das Sicherheitsmerkmal des Formulars (CSRF) fehlt oder "
     "ungültig ist. Bitte die Seite neu laden und noch einmal absenden."},
    {404, "Nicht gefunden (404)", "Die angeforderte Seite wurde nicht gefunden."},
    {405, "Methode nicht erlaubt (405)", "Diese Adresse nimmt nur Formulardaten entgegen."},
    {500, "Serverfehler (500)", "Beim Verarbeiten der Anfrage ist ein Fehler aufgetreten."},
};

}  // namespace

Response Response::error(int status) {
    // A status without an entry keeps its own number but shows the 500 text: error(418) sends
    // status 418 with "Serverfehler (500)".
    const ErrorText* text = &ERROR_TEXTS[4];
    for (const auto& candidate : ERROR_TEXTS) {
        if (candidate.status == status)
            text = &candidate;
    }
    // Title and explanation go into the markup unescaped, which works because they come only from
    // the constant table.
    return html(fmt::format("<!doctype html>\n<html lang=\"de-AT\"><head><meta charset=\"utf-8\">"
                            "<title>{0}</title></head><body><h1>{0}</h1><p>{1}</p></body></html>\n",
                            text->title, text->explanation),
                status);
}

}  // namespace pennrix::web
