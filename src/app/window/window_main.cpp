// pennrix-window: the native window that shows the local server's pages in a web view.
// Usage: pennrix-window <address> <storage folder>
// Exit status 0 when the user closed the window, 3 when no window can be opened here (no display),
// 2 for wrong arguments. Kept apart from the server so that WebKit is loaded only when shown.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

constexpr int EXIT_NO_DISPLAY = 3;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    if (!gtk_init_check(&argc, &argv))
        return EXIT_NO_DISPLAY;

    const std::string address = argv[1];
    const std::string storage = argv[2];
    const std::string cache = storage + "/cache";

    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context);
    const std::string cookie_file = storage + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Pennrix");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    GdkGeometry minimum{};
    minimum.min_width = 900;
    minimum.min_height = 600;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);

    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
