/*
 * Keeps one form secret per client and sends it with every post, plain in the cookie and masked in
 * the form field, so no page has to be fetched before the first save.
 */
#include "form_client.h"

#include "web/csrf.h"

namespace pennrix::test {

FormClient::FormClient(int port) : m_port(port), m_secret(web::new_csrf_secret()) {}

HttpReply FormClient::get(const std::string& path) const {
    return http_get(m_port, path);
}

HttpReply FormClient::post(const std::string& path, HeaderList fields) const {
    fields.emplace_back(std::string(web::CSRF_FIELD_NAME), web::mask_csrf_secret(m_secret));
    return http_post_form(m_port, path, fields,
                          {{"Cookie", std::string(web::CSRF_COOKIE_NAME) + "=" + m_secret}});
}

bool is_acknowledged(const HttpReply& reply) {
    return reply.status == 302 || reply.status == 303;
}

}  // namespace pennrix::test
