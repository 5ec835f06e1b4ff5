#include "platform/x11/X11Icons.h"

#include <dirent.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace platform::x11::icons {

namespace {

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
// Decoded files by path, and icon names to files; misses are kept too.
std::map<std::string, ImageRef>& images() {
    static auto* m = new std::map<std::string, ImageRef>();
    return *m;
}
std::map<std::string, std::string>& names() {
    static auto* m = new std::map<std::string, std::string>();
    return *m;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) out.push_back(e->d_name);
    ::closedir(d);
    return out;
}

// The user's data folder, then the system's, then /usr/share.
std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs;
    auto add = [&](const char* d) {
        if (d && *d && std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    };
    add(g_get_user_data_dir());
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d) add(*d);
    add("/usr/share");
    return dirs;
}

// "48x48" -> 48; 0 for anything else ("scalable", "48x48@2").
int squareSize(const std::string& name) {
    auto x = name.find('x');
    if (x == std::string::npos || x == 0) return 0;
    std::string w = name.substr(0, x), h = name.substr(x + 1);
    if (w != h || w.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(w.c_str());
}

// 128 first, 64 next, then the sizes nearest 128 (the larger of two as near).
bool preferredSize(int a, int b) {
    auto rank = [](int n) { return n == 128 ? -2 : n == 64 ? -1 : std::abs(n - 128); };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a > b;
}

std::string inTheme(const std::string& themeDir, const std::string& name) {
    std::vector<int> sizes;
    for (const auto& entry : listDir(themeDir))
        if (int n = squareSize(entry)) sizes.push_back(n);
    std::sort(sizes.begin(), sizes.end(), preferredSize);
    for (int n : sizes) {
        std::string sizeDir = themeDir + "/" + std::to_string(n) + "x" + std::to_string(n);
        for (const char* context : {"apps", "mimetypes"}) {
            std::string file = sizeDir + "/" + context + "/" + name + ".png";
            if (isFile(file)) return file;
        }
    }
    return "";
}

// "<name>.png", "<name>.xpm", else the largest "<name>_<W>x<H>.png|xpm".
std::string inPixmaps(const std::string& dir, const std::string& name) {
    for (const char* ext : {".png", ".xpm"})
        if (isFile(dir + "/" + name + ext)) return dir + "/" + name + ext;
    std::string best;
    int bestSize = 0;
    const std::string prefix = name + "_";
    for (const auto& entry : listDir(dir)) {
        if (entry.compare(0, prefix.size(), prefix) != 0 || entry.size() < prefix.size() + 4) continue;
        std::string ext = entry.substr(entry.size() - 4);
        if (ext != ".png" && ext != ".xpm") continue;
        std::string size = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
        auto x = size.find('x');
        if (x == std::string::npos || size.find_first_not_of("0123456789x") != std::string::npos) continue;
        int n = std::atoi(size.c_str());
        if (n > bestSize && isFile(dir + "/" + entry)) {
            bestSize = n;
            best = dir + "/" + entry;
        }
    }
    return best;
}

std::string findIcon(const std::string& iconName) {
    if (iconName.empty()) return "";
    if (iconName[0] == '/') return isFile(iconName) ? iconName : "";
    std::string name = iconName;
    // Some entries name the file ("app.png") rather than the icon.
    for (const char* ext : {".png", ".xpm", ".svg"}) {
        std::string e = ext;
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            name = name.substr(0, name.size() - e.size());
    }
    const auto dirs = dataDirs();
    for (const char* theme : {"hicolor", "Adwaita"})
        for (const auto& d : dirs)
            if (auto file = inTheme(d + "/icons/" + theme, name); !file.empty()) return file;
    for (const auto& d : dirs)
        if (auto file = inPixmaps(d + "/pixmaps", name); !file.empty()) return file;
    return "";
}

ImageRef decode(const std::string& path) {
    QImage image(QString::fromStdString(path));
    if (image.isNull()) return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto out = std::make_shared<Image>();
    out->width = image.width();
    out->height = image.height();
    out->source = path;
    out->pixels.reserve(std::size_t(out->width) * std::size_t(out->height));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        out->pixels.insert(out->pixels.end(), line, line + image.width());
    }
    return out;
}

ImageRef fromThemedNames(GIcon* icon) {
    if (!icon) return nullptr;
    if (G_IS_THEMED_ICON(icon)) {
        for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n)
            if (auto image = fromFile(lookup(*n))) return image;
    } else if (G_IS_FILE_ICON(icon)) {
        gchar* p = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        std::string path = p ? p : "";
        g_free(p);
        return fromFile(path);
    }
    return nullptr;
}

std::string contentType(const std::string& path) {
    std::string type;
    GFile* file = g_file_new_for_path(path.c_str());
    if (GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                            nullptr, nullptr)) {
        if (const char* t = g_file_info_get_content_type(info)) type = t;
        g_object_unref(info);
    }
    g_object_unref(file);
    if (type.empty()) {
        gchar* guessed = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
        type = guessed ? guessed : "";
        g_free(guessed);
    }
    return type;
}

}  // namespace

ImageRef fromFile(const std::string& path) {
    if (path.empty()) return nullptr;
    {
        std::lock_guard<std::mutex> lock(cacheMutex());
        auto it = images().find(path);
        if (it != images().end()) return it->second;
    }
    ImageRef image = decode(path);
    std::lock_guard<std::mutex> lock(cacheMutex());
    images()[path] = image;
    return image;
}

std::string lookup(const std::string& iconName) {
    {
        std::lock_guard<std::mutex> lock(cacheMutex());
        auto it = names().find(iconName);
        if (it != names().end()) return it->second;
    }
    std::string file = findIcon(iconName);
    std::lock_guard<std::mutex> lock(cacheMutex());
    names()[iconName] = file;
    return file;
}

ImageRef forEntry(const DesktopEntry& entry) { return fromFile(lookup(entry.icon)); }

ImageRef genericApplication() { return fromFile(lookup("application-x-executable")); }

ImageRef forDocument(const std::string& path) {
    std::string type = contentType(path);
    if (type.empty()) return nullptr;
    if (GAppInfo* app = g_app_info_get_default_for_type(type.c_str(), FALSE)) {
        ImageRef image;
        if (G_IS_DESKTOP_APP_INFO(app)) {
            gchar* icon = g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(app), "Icon");
            if (icon) image = fromFile(lookup(icon));
            g_free(icon);
        }
        g_object_unref(app);
        if (image) return image;
    }
    GIcon* icon = g_content_type_get_icon(type.c_str());
    ImageRef image = fromThemedNames(icon);
    if (icon) g_object_unref(icon);
    if (image) return image;
    gchar* generic = g_content_type_get_generic_icon_name(type.c_str());
    if (generic) image = fromFile(lookup(generic));
    g_free(generic);
    return image;
}

}  // namespace platform::x11::icons
