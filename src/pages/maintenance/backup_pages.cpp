#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "config/version.h"
#include "core/date_time.h"
#include "core/files.h"
#include "db/connection.h"
#include "db/migrations.h"
#include "db/snapshot.h"
#include "maintenance/backup/auto_backup.h"
#include "maintenance/backup/backup_archive.h"
#include "maintenance/backup/backup_error.h"
#include "maintenance/backup/backup_list.h"
#include "maintenance/backup/backup_settings.h"
#include "maintenance/backup/restore.h"
#include "maintenance/updates/self_update.h"
#include "maintenance/updates/update_status.h"
#include "pages/maintenance/maintenance_pages.h"
#include "reports/import/data_import.h"
#include "web/flash.h"

namespace pennrix::pages {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// "1,5": one decimal place with a decimal comma.
std::string megabytes_de(double value) {
    // The default fmt formatting ignores the locale, so the separator is a point and the
    // replacement is enough: 1.5 becomes "1,5".
    std::string text = fmt::format("{:.1f}", value);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

ordered_json backup_rows(const config::Settings& settings) {
    ordered_json rows = ordered_json::array();
    for (const auto& entry : maintenance::list_local_backups(settings)) {
        // The timestamp type is built from a count of microseconds, so the file time is converted
        // to that unit first.
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
            entry.modified.time_since_epoch());
        rows.push_back({{"name", entry.name},
                        {"size_mb", megabytes_de(entry.size_mb)},
                        {"modified", core::Timestamp{micros.count()}.local_display()}});
    }
    return rows;
}

// The chosen file of a multipart field; none when the form was sent without one.
const web::UploadedFile* chosen_file(const web::Request& request, std::string_view field) {
    for (const auto& file : request.files) {
        // Browsers send a part with no name and no content when nothing was selected. A named file
        // of zero bytes still counts as chosen and is left for the later steps to judge.
        if (file.field_name == field && !(file.file_name.empty() && file.size == 0))
            return &file;
    }
    return nullptr;
}

// The upload lands in the restore's work folder: a spooled file is moved, a small one written.
void write_upload(const web::UploadedFile& file, const fs::path& destination) {
    // After the move the spooled path no longer holds the upload, so it can be written only once.
    if (file.spooled_path) {
        core::move_path(*file.spooled_path, destination);
        return;
    }
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
    // Closed before the check, since buffered data may fail to reach the disk only at this point;
    // a full disk would otherwise go unnoticed.
    out.close();
    if (!out)
        throw fs::filesystem_error("write", destination, std::make_error_code(std::errc::io_error));
}

// "2 Schuljahre, 1 Klassen": the counts that are not zero, in the import's order.
std::string import_summary(const reports::ImportCounts& counts) {
    std::string text;
    for (const auto& count : counts) {
        // Skipped entries also leave no separator behind: the comma depends on the text so far,
        // not on the position. Counts of 2, 0 and 1 give two parts with one comma.
        if (count.number == 0)
            continue;
        text += (text.empty() ? "" : ", ") + std::to_string(count.number) + " " + count.label;
    }
    return text;
}

ordered_json auto_backup_rows(const config::Settings& settings) {
    ordered_json rows = ordered_json::array();
    const fs::path folder = settings.backups_dir_path();
    for (const std::string& name : maintenance::list_auto_backups(settings)) {
        std::error_code error;
        const auto size = fs::file_size(folder / name, error);
        const double mebibytes = error ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0);
        rows.push_back({{"name", name}, {"size_mb", megabytes_de(mebibytes)}});
    }
    return rows;
}

ordered_json auto_backup_values(const config::Settings& settings) {
    const auto state = maintenance::load_auto_backup_state(settings);
    const auto choices = maintenance::load_backup_settings(settings);
    const auto password = maintenance::archive_password(settings);
    ordered_json values;
    values["archives"] = auto_backup_rows(settings);
    values["has_archives"] = !values["archives"].empty();
    values["warnings"] = state.warnings;
    values["second_folder"] = choices.second_folder.string();
    values["password_set"] = password.required;
    values["password_missing"] = !password.known.has_value();
    auto display = [](std::int64_t seconds) {
        return core::Timestamp{seconds * 1000000}.local_display();
    };
    if (state.written_at)
        values["written_at"] = display(*state.written_at);
    if (state.outside_at)
        values["outside_at"] = display(*state.outside_at);
    return values;
}

// The password for an encrypted archive: the one typed into the form, else the one entered in
// this run (the teacher's own automatic archives).
std::string restore_password(web::RequestContext& context) {
    std::string typed = context.request().form.get_or("backup_password", "");
    if (!typed.empty())
        return typed;
    return maintenance::archive_password(context.settings()).known.value_or("");
}

web::Response restore_with(web::RequestContext& context, maintenance::RestoreHooks hooks) {
    hooks.close_connections = [&context] { context.connection().close(); };
    hooks.password = restore_password(context);
    fs::path safety;
    try {
        safety = maintenance::restore_backup(context.settings(), hooks);
    } catch (const maintenance::BackupError& failure) {
        context.messages().error("Wiederherstellung abgebrochen: " + std::string(failure.what()));
        return context.redirect("backup_page");
    }
    // A backup of an older version is brought up to the current schema.
    db::migrate(context.db());
    return context.render("grades/backup_done.html",
                          {{"title", "Wiederherstellung abgeschlossen"},
                           {"safety_dir", safety.string()},
                           {"dashboard_url", context.url_for("dashboard")},
                           {"backup_url", context.url_for("backup_page")}});
}

}  // namespace

web::Response backup_page(web::RequestContext& context) {
    const auto& settings = context.settings();
    const ordered_json status = maintenance::cached_status(settings);
    const auto one_click = maintenance::availability(maintenance::UpdateTarget{settings}, status);
    ordered_json view = {
        {"title", "Sicherung & Updates"},
        {"app_version", std::string(config::APP_VERSION)},
        {"data_dir", settings.data_dir.string()},
        {"local_backups", backup_rows(settings)},
        {"update_status", status},
        {"one_click", {{"possible", one_click.possible}, {"reason", one_click.reason}}},
        {"download_url", context.url_for("backup_download")},
        {"restore_url", context.url_for("backup_restore")},
        {"import_url", context.url_for("backup_import")},
        {"app_is_empty", reports::app_is_empty(context.db())},
        {"check_url", context.url_for("update_check")},
        {"install_url", context.url_for("update_install")},
        {"auto_backups", auto_backup_values(settings)},
        {"restore_auto_url", context.url_for("backup_restore_auto")},
        {"unlock_url", context.url_for("backup_unlock")},
        {"settings_url", context.url_for("account_settings")},
    };
    if (status.contains("checked_at") && status["checked_at"].is_string()) {
        if (auto checked = core::Timestamp::parse_iso8601(status["checked_at"].get<std::string>()))
            view["checked_at"] = checked->local_display();
    }
    return context.render("grades/backup.html", view);
}

web::Response backup_download(web::RequestContext& context) {
    fs::path archive;
    try {
        archive = maintenance::create_backup_zip(context.settings());
    } catch (const maintenance::BackupError& failure) {
        context.messages().error("Backup fehlgeschlagen: " + std::string(failure.what()));
        return context.redirect("backup_page");
    }
    // Opened first, then the folder goes: no copy of the archive stays on disk.
    std::shared_ptr<const web::OpenedFile> opened;
    try {
        opened = web::OpenedFile::open(archive);
    } catch (...) {
        core::remove_all_quietly(archive.parent_path());
        throw;
    }
    core::remove_all_quietly(archive.parent_path());
    // The archive now leaves the data folder; the frame's reminder starts counting again.
    maintenance::record_outside_backup(context.settings(), std::time(nullptr));
    web::Response response;
    response.headers.set("Content-Type", "application/zip");
    response.headers.set("Content-Disposition",
                         "attachment; filename=\"" + archive.filename().string() + "\"");
    response.body_opened_file = std::move(opened);
    response.compressible = false;
    return response;
}

web::Response backup_restore(web::RequestContext& context) {
    const web::UploadedFile* upload = chosen_file(context.request(), "backup_file");
    if (upload == nullptr) {
        context.messages().error("Bitte zuerst eine Backup-Datei auswählen.");
        return context.redirect("backup_page");
    }
    maintenance::RestoreHooks hooks;
    hooks.write_upload = [upload](const fs::path& destination) {
        write_upload(*upload, destination);
    };
    return restore_with(context, std::move(hooks));
}

web::Response backup_restore_auto(web::RequestContext& context) {
    const std::string name = context.request().form.get_or("name", "");
    // Only a name from the list: the posted text never becomes a path of its own.
    const auto archives = maintenance::list_auto_backups(context.settings());
    if (std::find(archives.begin(), archives.end(), name) == archives.end()) {
        context.messages().error("Diese automatische Sicherung gibt es nicht (mehr).");
        return context.redirect("backup_page");
    }
    const fs::path archive = context.settings().backups_dir_path() / name;
    maintenance::RestoreHooks hooks;
    hooks.write_upload = [archive](const fs::path& destination) {
        fs::copy_file(archive, destination);
    };
    return restore_with(context, std::move(hooks));
}

web::Response backup_unlock(web::RequestContext& context) {
    const auto choices = maintenance::load_backup_settings(context.settings());
    const std::string typed = context.request().form.get_or("backup_password", "");
    if (!choices.password) {
        context.messages().info("Es ist kein Sicherungspasswort festgelegt.");
    } else if (!maintenance::password_matches(*choices.password, typed)) {
        context.messages().error("Das Sicherungspasswort stimmt nicht.");
    } else {
        maintenance::remember_backup_password(typed);
        context.messages().success(
            "Sicherungspasswort eingegeben. Sicherungen werden bis zum Beenden von Pennrix "
            "verschlüsselt geschrieben.");
    }
    return context.redirect("backup_page");
}

web::Response backup_import(web::RequestContext& context) {
    const web::UploadedFile* upload = chosen_file(context.request(), "export_file");
    if (upload == nullptr) {
        context.messages().error("Bitte zuerst die Export-Datei auswählen.");
        return context.redirect("backup_page");
    }
    // Before every attempt, also one that is refused afterwards.
    try {
        // If the snapshot fails, the import does not start, so no data is taken over without a
        // copy of the previous state.
        db::snapshot_database(context.settings(), "vor-datenuebernahme");
    } catch (const db::SnapshotFailed& failure) {
        context.messages().error("Datenübernahme abgebrochen: " + std::string(failure.what()));
        return context.redirect("backup_page");
    }
    reports::ImportCounts counts;
    try {
        // A large upload is read from its spooled file and a small one from memory. Unlike in the
        // restore, the spooled file is not moved.
        counts = upload->spooled_path
                     ? reports::import_export_zip_file(context.db(), context.settings().media_root,
                                                       *upload->spooled_path)
                     : reports::import_export_zip(context.db(), context.settings().media_root,
                                                  std::string_view(upload->content));
    } catch (const reports::ImportFailed& failure) {
        context.messages().error("Datenübernahme abgebrochen: " + std::string(failure.what()));
        return context.redirect("backup_page");
    }
    // Success leads to the start page, while every failure returns to the backup page where the
    // upload can be repeated.
    context.messages().success("Daten übernommen: " + import_summary(counts) + ".");
    return context.redirect("dashboard");
}

}  // namespace pennrix::pages
