#include "maintenance/updates/bundle_check.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/files.h"
#include "core/zip_archive.h"
#include "maintenance/updates/update_settings.h"

#ifdef __APPLE__
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

// A missing key and a value of another type both give an empty text. The node still belongs to the
// dictionary, whereas the string is a copy made by libplist that has to be freed here.
std::string plist_text(plist_t dictionary, const char* key) {
    plist_t node = plist_dict_get_item(dictionary, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return "";
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = value != nullptr ? value : "";
    std::free(value);
    return text;
}

}  // namespace

bool unpack_package(const fs::path& package, const fs::path& folder) {
#ifdef __APPLE__
    const std::string tool = "/usr/bin/ditto";
    if (!fs::exists(tool))
        throw std::runtime_error(tool + " fehlt");
    // Arguments as separate words, never a command line; the output goes to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string package_text = package.string();
    std::string folder_text = folder.string();
    char* argv[] = {tool.data(),         const_cast<char*>("-x"), const_cast<char*>("-k"),
                    package_text.data(), folder_text.data(),      nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(tool + " ließ sich nicht starten");
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    try {
        core::extract_all_safely(core::ZipReader(package), folder, core::ExtractedModes::Stored);
        return true;
    } catch (const core::ZipFailed&) {
        return false;
    } catch (const fs::filesystem_error&) {
        return false;
    }
#endif
}

bool bundle_matches(const fs::path& bundle, std::string_view version) {
    const fs::path info = bundle / "Contents" / "Info.plist";
    const auto bytes = core::read_file_bytes(info);
    if (!bytes)
        throw std::runtime_error(info.string() + " ist nicht lesbar");
    plist_t root = nullptr;
    plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
    if (root == nullptr)
        throw std::runtime_error(info.string() + " ist keine Property-List");
    // From here on the tree is freed on each way out, also when the root turns out not to be a
    // dictionary.
    std::unique_ptr<void, void (*)(plist_t)> owned(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT)
        throw std::runtime_error(info.string() + " ist keine Property-List");
    // Both texts must match exactly; a bundle of version "2.1" is refused when "2.1.0" was asked
    // for.
    return plist_text(root, "CFBundleIdentifier") == bundle_identifier() &&
           plist_text(root, "CFBundleShortVersionString") == version;
}

}  // namespace pennrix::maintenance
