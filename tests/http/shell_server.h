// A real server on 127.0.0.1 running the application shell over a temporary data folder.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/settings.h"
#include "demo/demo_guard.h"
#include "test_client.h"
#include "web/application.h"
#include "web/http/server.h"
#include "web/log.h"
#include "web/router.h"

namespace pennrix::test {

// Local-mode settings over a fresh data folder with a migrated database; templates come from
// the source tree.
config::Settings local_settings(const std::filesystem::path& data_dir);

// The "name=value; ..." Cookie header for the cookies a reply sets (deleted ones left out),
// merged over the cookies sent before.
std::string merge_cookies(const std::string& sent, const HttpReply& reply);
std::optional<std::string> set_cookie(const HttpReply& reply, const std::string& name);

// Log records captured while an instance lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    std::vector<web::LogRecord> records() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<web::LogRecord> m_records;
};

class ShellServer {
  public:
    // Starts a server for the program's routes plus the ones `extend` adds, with the demo-mode
    // guard given (the program's own unless a test brings its own).
    explicit ShellServer(config::Settings settings,
                         const std::function<void(web::Router&)>& extend = {},
                         web::DemoGuard demo_guard = demo::demo_mode_guard());
    ~ShellServer();

    int port() const { return m_port; }
    const config::Settings& settings() const { return m_settings; }
    HttpReply get(const std::string& path, HeaderList headers = {}) const;
    HttpReply post(const std::string& path, const HeaderList& fields,
                   HeaderList headers = {}) const;

  private:
    config::Settings m_settings;
    std::unique_ptr<web::Application> m_application;
    std::unique_ptr<web::HttpServer> m_server;
    int m_port = 0;
};

}  // namespace pennrix::test
