#include "pages/manage/delete_flow.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "db/connection.h"
#include "db/snapshot.h"
#include "records/delete_refused.h"
#include "web/context.h"
#include "web/flash.h"

namespace pennrix::pages::manage {

namespace {

// The reason is passed apart from the page because a refusal may only turn up during the deletion,
// when the page is const and holds none.
web::Response confirmation(web::RequestContext& context, const DeletePage& page,
                           const std::optional<std::string>& blocked) {
    // Empty texts go as null: a Mustache section shows for any text, the empty one included.
    auto text_or_null = [](const std::string& text) {
        return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
    };
    nlohmann::ordered_json view = {{"title", page.title},
                                   {"context", text_or_null(page.context)},
                                   {"consequences", page.consequences},
                                   {"has_consequences", !page.consequences.empty()},
                                   {"blocked", nullptr},
                                   {"hint", text_or_null(page.hint)},
                                   {"back_url", page.back_url}};
    if (blocked)
        view["blocked"] = *blocked;
    return context.render("grades/confirm_delete.html", view);
}

// Snapshots of one label that the public demo keeps; without a limit its visitors fill the disk.
constexpr std::size_t DEMO_SNAPSHOTS_KEPT = 3;

// The consequences as one text for the deletion entry: "a" and "b" give "a; b", an empty list
// gives "".
std::string joined(const std::vector<std::string>& parts) {
    return fmt::format("{}", fmt::join(parts, "; "));
}

}  // namespace

web::Response delete_view(web::RequestContext& context, const DeletePage& page) {
    if (context.request().method != "POST" || page.blocked)
        return confirmation(context, page, page.blocked);

    if (context.settings().local_mode) {
        // Taken before the transaction; it stays even when the deletion fails afterwards.
        const std::string label = "vor-loeschen-" + std::string(page.object_type);
        try {
            db::snapshot_database(context.settings(), label);
            // Every visitor of the public demo may delete; the night's reload replaces it all.
            if (context.settings().demo_mode)
                db::remove_older_snapshots(context.settings(), label, DEMO_SNAPSHOTS_KEPT);
        } catch (const db::SnapshotFailed& failure) {
            context.messages().error(fmt::format(
                "Nichts wurde gelöscht: Die Sicherung vor dem Löschen ist fehlgeschlagen. {}",
                failure.what()));
            return confirmation(context, page, std::nullopt);
        }
    }
    try {
        auto& db = context.db();
        db::Transaction transaction(db);
        page.log_and_remove(db, joined(page.consequences));
        transaction.commit();
    } catch (const records::DeleteRefused& refused) {
        // Something was added since the page was counted; the transaction took back the entry.
        return confirmation(context, page, std::string(refused.what()));
    }
    // Only the local program keeps a copy of the state before; a server database has none here.
    const char* kept_before = context.settings().local_mode
                                  ? " Der Stand davor ist unter App \u2192 Backup & Updates "
                                    "gesichert."
                                  : "";
    context.messages().success(
        fmt::format("\u201e{}\u201c wurde gelöscht.{}", page.text_form, kept_before));
    return web::Response::redirect(page.target_url);
}

}  // namespace pennrix::pages::manage
