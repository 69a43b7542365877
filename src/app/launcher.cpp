#include "app/launcher.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "app/configuration.h"
#include "app/database_steps.h"
#include "app/messages.h"
#include "app/platform.h"
#include "app/server_database.h"
#include "app/signal_watcher.h"
#include "app/startup_tasks.h"
#include "app/window_mode.h"
#include "config/environment.h"
#include "config/settings.h"
#include "core/allocator.h"
#include "db/startup_check.h"
#include "maintenance/backup/auto_backup.h"
#include "maintenance/http_client.h"
#include "maintenance/notifications/ntfy_handler.h"
#include "pages/shell.h"
#include "web/files/static_files.h"
#include "web/http/server.h"
#include "web/parsing/multipart.h"

namespace pennrix::app {

namespace fs = std::filesystem;

namespace {

constexpr long long DEFAULT_PORT = 8765;
constexpr auto READY_DEADLINE = std::chrono::seconds(15);

std::optional<int> read_port() {
    try {
        const long long port = config::env_whole_number("PENNRIX_PORT", DEFAULT_PORT);
        if (port >= 1 && port <= 65535)
            return static_cast<int>(port);
        std::cerr << "PENNRIX_PORT muss zwischen 1 und 65535 liegen." << std::endl;
    } catch (const config::ConfigRefused& refusal) {
        std::cerr << refusal.what() << std::endl;
    }
    return std::nullopt;
}

// What the teacher can do about a damaged database: the newest automatic backup that passes the
// restore's checks, restored through the maintenance page once the damaged file is set aside.
std::string offer_of_automatic_backup(const config::Settings& settings) {
    const auto archive = maintenance::newest_good_auto_backup(settings);
    if (!archive)
        return "";
    return " Die neueste gute automatische Sicherung ist „" + archive->string() +
           "“. So lässt sie sich zurückholen: die beschädigte Datei „" +
           settings.database_path.filename().string() +
           "“ aus dem Datenordner an einen anderen Ort verschieben, Pennrix starten und auf der "
           "Seite „Sicherung & Updates“ diese Sicherung wiederherstellen.";
}

// Steps 4 to 6; false when the start is refused.
bool prepare_database(const config::Settings& settings) {
    try {
        run_database_steps(settings, std::cout);
        return true;
    } catch (const db::DatabaseDamaged& damage) {
        report_start_refusal(damage.what() + offer_of_automatic_backup(settings));
    } catch (const db::DatabaseRefused& refusal) {
        report_start_refusal(refusal.what());
    } catch (const ServerDatabaseUnavailable& unavailable) {
        std::cerr << unavailable.what() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "Die Datenbank konnte nicht vorbereitet werden: " << error.what() << std::endl;
    }
    return false;
}

// Where the teacher's data are: the data folder, or the server outside local mode.
std::string data_location(const config::Settings& settings) {
    if (settings.postgres)
        return "Daten liegen in der PostgreSQL-Datenbank " + settings.postgres->description();
    return "Daten liegen in: " + settings.data_dir.string();
}

// Step 7: a failure only costs the static files, never the start.
void collect_static_files(const config::Settings& settings) {
    try {
        web::collect_static(settings.program_dir / "static", settings.static_root);
    } catch (const std::exception& error) {
        std::cout << "Hinweis: Die statischen Dateien wurden nicht gesammelt (" << error.what()
                  << ")." << std::endl;
    }
}

// Step 8: a file of an older program generation that must not stay behind.
void remove_first_password_file(const config::Settings& settings) {
    std::error_code ignored;
    fs::remove(settings.data_dir / "erstes-passwort.txt", ignored);
}

void open_browser_when_ready(const std::string& address, int port) {
    std::thread([address, port] {
        if (web::wait_until_reachable(port, READY_DEADLINE))
            open_in_browser(address);
    }).detach();
}

// Serves until the server stops: on a stop signal, or when the native window is closed.
void serve(web::HttpServer& server, const config::Settings& settings, int port,
           const std::string& address, const sigset_t& signals) {
    SignalWatcher watcher(signals, [&server] {
        close_window();
        server.stop();
    });
    std::thread server_thread([&server] { server.listen(); });

    // Without the window component the browser takes over silently, before any waiting.
    bool browser_mode = config::env_flag("PENNRIX_NO_WINDOW") || !window_available();
    if (!browser_mode) {
        if (!web::wait_until_reachable(port, READY_DEADLINE)) {
            std::cout << SERVER_NOT_READY << std::endl;
            browser_mode = true;
        } else if (run_window(address, settings.data_dir / "webview") == WindowOutcome::Closed) {
            server.stop();
        } else {
            browser_mode = true;
        }
    }
    if (browser_mode) {
        if (!config::env_flag("PENNRIX_NO_BROWSER"))
            open_browser_when_ready(address, port);
        std::cout << "Pennrix läuft auf " << address << "\n" << HOW_TO_QUIT << std::endl;
    }
    server_thread.join();
}

}  // namespace

int run_local() {
    // Step 1: local mode unless the environment says otherwise, then the configuration.
    const auto settings = load_configuration();
    if (!settings)
        return 1;
    const auto port = read_port();
    if (!port)
        return 1;
    const std::string address = "http://127.0.0.1:" + std::to_string(*port) + "/";
    // Before the first thread (the server starts one): a stop signal waits for the watcher,
    // which takes it once the database steps are done.
    const sigset_t signals = block_stop_signals();

    // The port is the instance lock: it is taken before the database steps, so of two starts at
    // the same moment only one ever migrates.
    web::HttpServer server(pages::build_application(*settings), pages::server_limits(*settings));
    try {
        server.bind(*port);
    } catch (const std::exception&) {
        report_start_refusal(SECOND_INSTANCE);
        return 1;
    }
    if (!prepare_database(*settings))
        return 1;
    collect_static_files(*settings);
    remove_first_password_file(*settings);
    web::remove_left_over_spool_files(settings->upload_spool_dir_path());
    maintenance::init_http_client();
    maintenance::attach_error_notifications(*settings);
    start_background_tasks(*settings);

    std::cout << "Pennrix läuft auf " << address << "\n" << data_location(*settings) << std::endl;
    const core::IdleHeapTrimmer trimmer;
    serve(server, *settings, *port, address, signals);
    return 0;
}

}  // namespace pennrix::app
