// The PostgreSQL server that holds the grade book outside local mode.
#pragma once

#include <optional>
#include <string>

namespace pennrix::config {

struct PostgresSettings {
    std::string database = "tessary";
    std::string user = "tessary";
    // None: no password is sent and the server's authentication decides (peer, trust, a
    // password file). There is deliberately no built-in password.
    std::optional<std::string> password;
    std::string host = "localhost";  // a name, an address or the folder of a Unix socket
    std::string port = "5432";       // digits only, 1 to 65535

    // "tessary@localhost:5432/tessary": the server as messages and the console name it, never
    // with the password.
    std::string description() const;
};

// Reads POSTGRES_DB, POSTGRES_USER, POSTGRES_PASSWORD, POSTGRES_HOST and POSTGRES_PORT; an unset
// or empty variable gives the default. Throws ConfigRefused when the port is not a whole number
// from 1 to 65535.
PostgresSettings read_postgres_settings();

}  // namespace pennrix::config
