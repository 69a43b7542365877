#include "config/postgres_settings.h"

#include "config/environment.h"
#include "config/settings.h"

namespace pennrix::config {

namespace {

constexpr long long HIGHEST_PORT = 65535;

// The client library treats an empty value as not given, so an empty variable counts as unset
// here too: the default it then gets is ours, not the library's.
std::optional<std::string> non_empty_env(const char* name) {
    auto value = env_value(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

std::string read_port(const std::string& default_port) {
    const auto text = non_empty_env("POSTGRES_PORT");
    if (!text)
        return default_port;
    const std::string refusal =
        "POSTGRES_PORT muss eine ganze Zahl von 1 bis 65535 sein (gesetzt ist „" + *text + "“).";
    long long port = 0;
    try {
        port = env_whole_number("POSTGRES_PORT", 0);
    } catch (const ConfigRefused&) {
        throw ConfigRefused(refusal);
    }
    if (port < 1 || port > HIGHEST_PORT)
        throw ConfigRefused(refusal);
    return std::to_string(port);
}

}  // namespace

std::string PostgresSettings::description() const {
    return user + "@" + host + ":" + port + "/" + database;
}

PostgresSettings read_postgres_settings() {
    PostgresSettings postgres;
    postgres.database = non_empty_env("POSTGRES_DB").value_or(postgres.database);
    postgres.user = non_empty_env("POSTGRES_USER").value_or(postgres.user);
    postgres.password = non_empty_env("POSTGRES_PASSWORD");
    postgres.host = non_empty_env("POSTGRES_HOST").value_or(postgres.host);
    postgres.port = read_port(postgres.port);
    return postgres;
}

}  // namespace pennrix::config
