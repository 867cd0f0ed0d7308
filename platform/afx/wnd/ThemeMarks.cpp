// The toolkit's built-in theme draws the mark of a checked box or radio button from a vector
// image, recoloured for each state: the first check box of the program loads the vector image
// library and its XML parser, and each state's mark is parsed and rendered anew. The theme also
// carries each mark as a recolourable bitmap (its fallback for a toolkit without vector images),
// but as a bitmap inside the toolkit's own resources, which the theme's recolouring does not
// take. Written out once as files into an icon folder of the program's, the same bitmaps are
// recoloured by the icon theme as the vector marks are. A style provider just above the theme
// (which the toolkit loads at the settings' priority, so that a program's or a user's own style
// still comes first) points the marks at those icons. On a display with a monitor at a larger
// scale the marks stay the theme's vector images, which a 14-pixel bitmap would only blur.
#include "platform/afx/wnd/ThemeMarks.h"
#include "platform/win32/ReplacementFile.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace afxwnd {

namespace {

constexpr const char kBuiltInTheme[] = "Adwaita";
constexpr const char kAssets[] = "/org/gtk/libgtk/theme/Adwaita/assets/";
// The theme's marks and the names of the icons made of them.
constexpr const char* kMarks[] = {"check", "bullet", "dash"};

std::string IconName(const char* mark) {
    return std::string("kelo-") + mark + "-symbolic";
}

// The folder of the icons: the toolkit's version is in its name, as the theme's marks may change
// with it.
std::string IconFolder() {
    const char* cache = g_get_user_cache_dir();
    if (!cache || !*cache)
        return {};
    return std::string(cache) + "/kelo/marks-" + std::to_string(gtk_get_major_version()) + "." +
           std::to_string(gtk_get_minor_version()) + "." + std::to_string(gtk_get_micro_version());
}

// Writes a mark's icon unless it is there, whole or not at all.
bool WriteIcon(const std::string& folder, const char* mark) {
    const std::string path = folder + "/" + IconName(mark) + ".symbolic.png";
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        return true;
    const std::string resource = std::string(kAssets) + mark + "-symbolic.symbolic.png";
    GdkPixbuf* bitmap = gdk_pixbuf_new_from_resource(resource.c_str(), nullptr);
    if (!bitmap)
        return false;
    CReplacementFile file(path);
    const bool written = file.Made() &&
                         gdk_pixbuf_save(bitmap, file.Path().c_str(), "png", nullptr, nullptr) &&
                         file.Commit();
    g_object_unref(bitmap);
    return written;
}

std::string MarksCss() {
    std::string css;
    auto rule = [&](const char* selector, const char* mark) {
        css += std::string(selector) + " { -gtk-icon-source: -gtk-icontheme('" + IconName(mark) +
               "'); }\n";
    };
    rule("check:checked", "check");
    rule("check:indeterminate", "dash");
    rule("radio:checked", "bullet");
    rule("radio:indeterminate", "dash");
    // The large checked mark of content views comes from the icon theme; it is more specific
    // than the check box's rule above and stays as the theme has it.
    css += ".view.content-view.check:checked:not(list), "
           "iconview.content-view.check:checked:not(list), "
           ".content-view:not(list) check:checked { "
           "-gtk-icon-source: -gtk-icontheme('object-select-symbolic'); }\n";
    return css;
}

// The theme the toolkit loads: the one its environment variable names (without a variant), or
// else the one its settings name.
bool BuiltInThemeInUse(GtkSettings* settings) {
    if (const char* forced = std::getenv("GTK_THEME"); forced && *forced) {
        const char* colon = std::strchr(forced, ':');
        const size_t length = colon ? static_cast<size_t>(colon - forced) : std::strlen(forced);
        return std::string(forced, length) == kBuiltInTheme;
    }
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    const bool builtIn = name && std::strcmp(name, kBuiltInTheme) == 0;
    g_free(name);
    return builtIn;
}

GtkCssProvider* g_marks = nullptr; // made once the icons are there
bool g_added = false;
bool g_allowed = true; // not taken back by a test

void Apply(bool use) {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen || !g_marks || use == g_added)
        return;
    if (use)
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(g_marks),
                                                  GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
    else
        gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(g_marks));
    g_added = use;
}

// Whether every monitor shows at scale 1.
bool AllAtScaleOne() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            monitor && gdk_monitor_get_scale_factor(monitor) > 1)
            return false;
    return true;
}

void FollowTheme(GtkSettings* settings) {
    Apply(g_allowed && BuiltInThemeInUse(settings) && AllAtScaleOne());
}

void OnThemeChanged(GtkSettings* settings, GParamSpec*, gpointer) {
    FollowTheme(settings);
}

} // namespace

void UseBitmapMarksUnderBuiltInTheme() {
    if (g_marks)
        return;
    GtkSettings* settings = gtk_settings_get_default();
    GtkIconTheme* icons = gtk_icon_theme_get_default();
    if (!settings || !icons)
        return;
    const std::string folder = IconFolder();
    if (folder.empty() || g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return;
    for (const char* mark : kMarks)
        if (!WriteIcon(folder, mark))
            return;
    GtkCssProvider* marks = gtk_css_provider_new();
    GError* error = nullptr;
    gtk_css_provider_load_from_data(marks, MarksCss().c_str(), -1, &error);
    if (error) {
        g_error_free(error);
        g_object_unref(marks);
        return;
    }
    gtk_icon_theme_append_search_path(icons, folder.c_str());
    g_marks = marks;
    FollowTheme(settings);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(OnThemeChanged), nullptr);
}

bool BitmapMarksInUse() {
    return g_added;
}

void SetBitmapMarksForTest(bool use) {
    g_allowed = use;
    if (GtkSettings* settings = gtk_settings_get_default())
        FollowTheme(settings);
}

} // namespace afxwnd
