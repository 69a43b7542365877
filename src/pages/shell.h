// The application shell: the route table and the request handler the launcher serves.
#pragma once

#include <functional>

#include "config/settings.h"
#include "web/http/server.h"
#include "web/request.h"
#include "web/response.h"
#include "web/router.h"

namespace pennrix::pages {

// Every route of the program in matching order, with the media route last when debug or local
// mode is on. URLs carry the settings' script-name prefix.
web::Router build_routes(const config::Settings& settings);

// The server's limits with large uploads spooled in the data folder's spool folder (created
// here; throws std::filesystem::filesystem_error when it cannot be).
web::ServerLimits server_limits(const config::Settings& settings);

// The whole application (pipeline, routes, navigation) for the HTTP server. Thread-safe: the
// server calls it from every worker.
web::HttpServer::Service build_application(const config::Settings& settings);

}  // namespace pennrix::pages
