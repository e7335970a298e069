/*
 * Finds the first window platform that works. The candidates are those the environment asks for,
 * or a default for the session, followed by xcb and, where a Wayland display is named, wayland;
 * each is asked for its obstacle until one has none. If all have one, the reasons are joined into
 * the notice and the caller gets the terminal instead. The choice looks at the machine through
 * PlatformProbes alone, and systemPlatformProbes supplies the real answers.
 */
#include "app/platform_choice.h"

#include "app/display_probe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace ilvea {
namespace {

// "wayland;;xcb:a=1" gives wayland and xcb: empty entries are dropped and arguments cut off.
std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> items;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        // "name:arguments": the plugin is the name.
        const std::string_view item = list.substr(0, end);
        if (const std::string_view name = item.substr(0, item.find(':')); !name.empty())
            items.emplace_back(name);
        // The last item has no separator, so end + 1 would pass the end of the view, which
        // remove_prefix does not allow.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return items;
}

// A prefix match, so that variants such as wayland-egl take the same checks.
bool isWayland(std::string_view platform) {
    return platform.starts_with("wayland");
}

class Chooser {
public:
    explicit Chooser(const PlatformProbes& probes) : probes_(probes) {}

    // Unset and empty variables look the same to the callers. The value is copied at once, as a
    // later setenv may invalidate what getenv returned.
    std::string variable(const char* name) const {
        const char* value = probes_.environment(name);
        return value ? value : "";
    }

    // What the toolkit would try, in its order, and whether the user chose it.
    std::vector<std::string> requested(bool& chosen) const {
        const std::string platform = variable("QT_QPA_PLATFORM");
        // Judged by the parsed list, so a value such as ";" counts as unset. The returned list
        // thus has at least one name, which choosePlatform needs for requested.front().
        chosen = !split(platform).empty();
        if (chosen)
            return split(platform);
        const std::string desktop =
            variable("XDG_CURRENT_DESKTOP") + variable("XDG_SESSION_DESKTOP");
        const bool gnome = desktop.find("GNOME") != std::string::npos ||
                           desktop.find("gnome") != std::string::npos;
        // GNOME on Wayland gets xcb alone here; choosePlatform adds wayland behind it when
        // WAYLAND_DISPLAY is set.
        if (variable("XDG_SESSION_TYPE") == "wayland" && !gnome)
            return {"wayland", "xcb"};
        return {"xcb"};
    }

    // Empty when `platform` can open the window; else why not.
    std::string obstacle(const std::string& platform) const {
        if (platform == "xcb") {
            const std::string display = variable("DISPLAY");
            if (display.empty())
                return "no display found";
            if (!probes_.pluginInstalled(platform))
                return "the Qt platform plugin \"xcb\" is not installed";
            if (!probes_.xServerAnswers(display.c_str()))
                return "the display \"" + display + "\" does not answer";
            return "";
        }
        if (isWayland(platform)) {
            if (!probes_.pluginInstalled(platform))
                return "the Qt Wayland platform plugin is not installed (package qt6-wayland)";
            const std::string socket = waylandSocket();
            if (socket.empty() || !probes_.waylandAnswers(socket))
                return "the Wayland display \"" + waylandDisplay() + "\" does not answer";
            return "";
        }
        // Other platforms, such as offscreen, are asked for their plugin but for no server.
        if (!probes_.pluginInstalled(platform))
            return "the Qt platform plugin \"" + platform + "\" is not installed";
        return "";
    }

private:
    std::string waylandDisplay() const {
        const std::string name = variable("WAYLAND_DISPLAY");
        return name.empty() ? "wayland-0" : name;
    }

    // Where libwayland looks for the compositor.
    std::string waylandSocket() const {
        const std::string name = waylandDisplay();
        // wayland-0 under /run/user/1000 becomes /run/user/1000/wayland-0. Without a runtime
        // directory the result is empty, which obstacle() takes as no answer.
        if (name.starts_with('/'))
            return name;
        const std::string runtime = variable("XDG_RUNTIME_DIR");
        return runtime.empty() ? "" : runtime + "/" + name;
    }

    const PlatformProbes& probes_;
};

} // namespace

PlatformChoice choosePlatform(const PlatformProbes& probes) {
    const Chooser chooser(probes);
    bool chosenByUser = false;
    const std::vector<std::string> requested = chooser.requested(chosenByUser);
    std::vector<std::string> candidates = requested;
    // X11 (on Wayland: XWayland) when it works, then the compositor itself.
    for (const char* fallback : {"xcb", "wayland"})
        if (std::find(candidates.begin(), candidates.end(), fallback) == candidates.end() &&
            (std::string_view(fallback) == "xcb" || !chooser.variable("WAYLAND_DISPLAY").empty()))
            candidates.emplace_back(fallback);

    std::vector<std::string> reasons;
    for (const std::string& platform : candidates) {
        const std::string why = chooser.obstacle(platform);
        if (why.empty()) {
            PlatformChoice choice;
            choice.window = true;
            // `platform` stays empty when the first request works, and the toolkit's own choice
            // stands. Otherwise that first request has failed, so reasons.front() exists and tells
            // why; where the user chose nothing, the switch is made without a notice.
            if (platform != requested.front()) {
                choice.platform = platform;
                if (chosenByUser)
                    choice.notice = reasons.front() + ", using \"" + platform + "\" instead";
            }
            return choice;
        }
        // Two candidates can share an obstacle: wayland-egl and wayland without their plugins give
        // the same sentence.
        if (std::find(reasons.begin(), reasons.end(), why) == reasons.end())
            reasons.push_back(why);
    }
    std::string notice;
    for (const std::string& why : reasons)
        notice += (notice.empty() ? "" : ", ") + why;
    PlatformChoice console;
    console.notice = notice + ", chatting in the terminal instead";
    return console;
}

namespace {

// QT_QPA_PLATFORM_PLUGIN_PATH names the plugin folder itself, while the QT_PLUGIN_PATH entries and
// Qt's own path are parents of a platforms folder.
QStringList platformPluginDirectories() {
    QStringList directories;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        directories << own;
    for (const QString& path :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        directories << path + QStringLiteral("/platforms");
    directories << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return directories;
}

bool platformPluginInstalled(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (const QString& directory : platformPluginDirectories()) {
        for (const QString& file :
             QDir(directory).entryList({QStringLiteral("*.so")}, QDir::Files)) {
            // The plugin's names are in its metadata, read without loading it.
            const QJsonArray keys = QPluginLoader(directory + QLatin1Char('/') + file)
                                        .metaData()
                                        .value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            // A library without this metadata gives an empty array here and is passed over.
            for (const auto& key : keys)
                if (key.toString().compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

bool waylandCompositorAnswers(const std::string& socketPath) {
    sockaddr_un address{};
    // The path and its closing zero must fit in sun_path; the zeroed address supplies that zero.
    if (socketPath.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file left by a dead compositor refuses the connection, so this tells more than the
    // file's presence would. Nothing is sent.
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

} // namespace

PlatformProbes systemPlatformProbes() {
    return PlatformProbes{
        .environment = [](const char* name) -> const char* { return std::getenv(name); },
        .pluginInstalled = platformPluginInstalled,
        .xServerAnswers = xServerAnswers,
        .waylandAnswers = waylandCompositorAnswers,
    };
}

} // namespace ilvea
