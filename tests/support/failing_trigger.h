// A trigger that makes chosen writes fail, written for the engine of the connection: the way a
// test forces a failure in the middle of a change.
#pragma once

#include <string>

#include "db/connection.h"

namespace pennrix::testing {

// `event` is "BEFORE INSERT", "BEFORE DELETE", ...; `condition` an SQL condition over NEW (or OLD)
// that both engines read, "" for every row. The write fails with `message`.
inline void add_failing_trigger(db::Connection& db, const std::string& name,
                                const std::string& event, const std::string& table,
                                const std::string& condition = "",
                                const std::string& message = "erzwungener Fehler") {
    if (db.engine() == db::Engine::postgres) {
        // The server's trigger conditions take no subqueries, so the function tests it.
        const std::string test = condition.empty() ? "TRUE" : condition;
        db.exec("CREATE FUNCTION " + name +
                "_fails() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + "IF " + test +
                " THEN RAISE EXCEPTION '" + message +
                "'; END IF; RETURN COALESCE(NEW, OLD); END $$");
        db.exec("CREATE TRIGGER " + name + " " + event + " ON " + table +
                " FOR EACH ROW EXECUTE FUNCTION " + name + "_fails()");
        return;
    }
    db.exec("CREATE TRIGGER " + name + " " + event + " ON " + table +
            (condition.empty() ? "" : " WHEN " + condition) + " BEGIN SELECT RAISE(ABORT, '" +
            message + "'); END");
}

inline void drop_failing_trigger(db::Connection& db, const std::string& name,
                                 const std::string& table) {
    if (db.engine() == db::Engine::postgres) {
        db.exec("DROP TRIGGER " + name + " ON " + table);
        db.exec("DROP FUNCTION " + name + "_fails()");
        return;
    }
    db.exec("DROP TRIGGER " + name);
}

}  // namespace pennrix::testing
