#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/zip_archive.h"
#include "maintenance/backup/backup_settings.h"
#include "pages/maintenance/maintenance_pages.h"
#include "web/flash.h"

namespace pennrix::pages {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MIN_PASSWORD_LENGTH = 8;
constexpr std::size_t MAX_FIELD_LENGTH = 1000;

// The teacher's message for a second folder that cannot take backups; none when it can.
std::optional<std::string> second_folder_problem(const config::Settings& settings,
                                                 const fs::path& folder) {
    if (!folder.is_absolute())
        return "Bitte den vollständigen Pfad des zweiten Ordners angeben (er beginnt mit „/“).";
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return "Den Ordner „" + folder.string() +
               "“ gibt es nicht. Ist der USB-Stick angesteckt oder der Cloud-Ordner eingerichtet?";
    if (core::lies_within(settings.data_dir, folder))
        return "Der zweite Ordner muss außerhalb des Datenordners liegen, sonst geht er mit diesem "
               "Computer verloren.";
    return std::nullopt;
}

// Applies the password fields; gives the teacher's message when they do not fit together.
std::optional<std::string> apply_password(const web::FormData& form,
                                          maintenance::BackupSettings& choices, bool& changed) {
    const std::string current = form.get_or("current_password", "");
    const std::string wanted = form.get_or("new_password", "");
    const std::string repeated = form.get_or("new_password_repeat", "");
    const bool remove = form.get_or("remove_password", "") == "1";
    if (wanted.empty() && !remove)
        return std::nullopt;
    if (choices.password && !maintenance::password_matches(*choices.password, current))
        return "Das bisherige Sicherungspasswort stimmt nicht. Es wurde nichts geändert.";
    if (remove) {
        choices.password.reset();
        changed = true;
        return std::nullopt;
    }
    if (wanted.size() < MIN_PASSWORD_LENGTH)
        return "Das Sicherungspasswort muss mindestens 8 Zeichen haben.";
    if (wanted.size() > MAX_FIELD_LENGTH)
        return "Das Sicherungspasswort darf höchstens 1000 Zeichen haben.";
    if (wanted != repeated)
        return "Die beiden Passwörter stimmen nicht überein. Es wurde nichts geändert.";
    choices.password = maintenance::derive_password(wanted);
    changed = true;
    return std::nullopt;
}

}  // namespace

nlohmann::ordered_json backup_settings_values(web::RequestContext& context) {
    const auto& settings = context.settings();
    if (!settings.local_mode || settings.demo_mode || !context.router().contains("backup_settings"))
        return nullptr;
    const auto choices = maintenance::load_backup_settings(settings);
    return {{"url", context.url_for("backup_settings")},
            {"second_folder", choices.second_folder.string()},
            {"password_set", choices.password.has_value()}};
}

web::Response backup_settings(web::RequestContext& context) {
    const auto& settings = context.settings();
    // A public demo has no backups of its own to configure.
    if (settings.demo_mode)
        return web::Response::error(404);
    const web::FormData& form = context.request().form;
    maintenance::BackupSettings choices = maintenance::load_backup_settings(settings);

    const std::string folder_text = form.get_or("second_folder", "");
    const fs::path folder = folder_text;
    if (folder_text.size() > MAX_FIELD_LENGTH) {
        context.messages().error("Der Pfad des zweiten Ordners ist zu lang.");
        return context.redirect("account_settings");
    }
    if (!folder_text.empty()) {
        if (auto problem = second_folder_problem(settings, folder)) {
            context.messages().error(*problem);
            return context.redirect("account_settings");
        }
    }
    bool password_changed = false;
    if (auto problem = apply_password(form, choices, password_changed)) {
        context.messages().error(*problem);
        return context.redirect("account_settings");
    }
    choices.second_folder = folder;
    maintenance::save_backup_settings(settings, choices);
    if (password_changed) {
        if (choices.password)
            maintenance::remember_backup_password(form.get_or("new_password", ""));
        else
            maintenance::forget_backup_password();
    }
    context.messages().success("Sicherungseinstellungen gespeichert.");
    return context.redirect("account_settings");
}

}  // namespace pennrix::pages
