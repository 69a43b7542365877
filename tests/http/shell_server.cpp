#include "shell_server.h"

#include "db/connection.h"
#include "db/migrations.h"
#include "db/target.h"
#include "support/test_database.h"
#include "pages/navigation.h"
#include "pages/shell.h"


namespace pennrix::test {

config::Settings local_settings(const std::filesystem::path& data_dir) {
    config::Settings settings;
    settings.local_mode = true;
    settings.program_dir = PENNRIX_SOURCE_DIR;
    settings.data_dir = data_dir;
    settings.database_path = data_dir / "pennrix.sqlite3";
    settings.static_root = data_dir / "staticfiles";
    settings.media_root = data_dir / "media";
    settings.secret_key = "test-signing-key";
    settings.allowed_hosts = {"localhost", "127.0.0.1"};
    settings.static_url = "/static/";
    settings.media_url = "/media/";
    std::filesystem::create_directories(settings.media_root);
    std::filesystem::create_directories(settings.static_root);
    testing::TestDatabase::for_process(settings.database_path).apply_to(settings);
    auto database = db::open_connection(db::database_target(settings));
    db::migrate(*database);
    return settings;
}

std::optional<std::string> set_cookie(const HttpReply& reply, const std::string& name) {
    for (const auto& value : reply.header_values("Set-Cookie")) {
        // The equals sign is part of the comparison, so asking for "session" does not match a
        // cookie called "sessionid". The first match is returned whole, with its attributes.
        if (value.starts_with(name + "="))
            return value;
    }
    return std::nullopt;
}

std::string merge_cookies(const std::string& sent, const HttpReply& reply) {
    // A list keeps the cookies in order, and a replaced one moves to the end: "a=1; b=2" with a
    // reply setting a=3 gives "b=2; a=3".
    std::vector<std::pair<std::string, std::string>> jar;
    auto put = [&jar](const std::string& pair) {
        // The split is at the first equals sign, so a value may contain more of them. A piece
        // without one is dropped.
        auto equals = pair.find('=');
        if (equals == std::string::npos)
            return;
        std::string name = pair.substr(0, equals);
        std::erase_if(jar, [&](const auto& entry) { return entry.first == name; });
        jar.emplace_back(name, pair.substr(equals + 1));
    };
    std::size_t start = 0;
    while (start < sent.size()) {
        auto end = sent.find("; ", start);
        put(sent.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    for (const auto& header : reply.header_values("Set-Cookie")) {
        std::string pair = header.substr(0, header.find(';'));
        // A cookie sent with Max-Age=0 is a deletion: it leaves the jar and is not added again
        // with its empty value.
        if (header.find("Max-Age=0") != std::string::npos) {
            auto name = pair.substr(0, pair.find('='));
            std::erase_if(jar, [&](const auto& entry) { return entry.first == name; });
            continue;
        }
        put(pair);
    }
    std::string header;
    for (const auto& [name, value] : jar) {
        if (!header.empty())
            header += "; ";
        header += name + "=" + value;
    }
    return header;
}

LogCapture::LogCapture() {
    web::logger().set_writer([this](const web::LogRecord& record) {
        // Records can arrive from the server's threads while the test thread reads them, so both
        // sides take the mutex.
        std::lock_guard lock(m_mutex);
        m_records.push_back(record);
    });
}

LogCapture::~LogCapture() {
    // The installed writer holds a pointer to this object, so it has to be replaced before the
    // object is gone.
    web::logger().set_writer({});
}

std::vector<web::LogRecord> LogCapture::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

ShellServer::ShellServer(config::Settings settings, const std::function<void(web::Router&)>& extend,
                         web::DemoGuard demo_guard)
    : m_settings(std::move(settings)) {
    web::Router router = pages::build_routes(m_settings);
    // Extra routes must be added before the router is moved into the application.
    if (extend)
        extend(router);
    m_application = std::make_unique<web::Application>(
        m_settings, std::move(router), pages::add_navigation_values, std::move(demo_guard));
    // The handler reaches the application through this, so m_application is built first. It is
    // also declared before m_server, so it is destroyed after it.
    m_server = std::make_unique<web::HttpServer>(
        [this](web::Request& request) { return m_application->handle(request); },
        pages::server_limits(m_settings));
    m_port = m_server->start_in_background(0);
}

ShellServer::~ShellServer() {
    m_server->stop();
}

HttpReply ShellServer::get(const std::string& path, HeaderList headers) const {
    return http_get(m_port, path, std::move(headers));
}

HttpReply ShellServer::post(const std::string& path, const HeaderList& fields,
                            HeaderList headers) const {
    return http_post_form(m_port, path, fields, std::move(headers));
}

}  // namespace pennrix::test
