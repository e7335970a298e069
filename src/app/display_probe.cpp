#include "app/display_probe.h"

#include <dlfcn.h>
#include <string_view>

namespace ilvea {

bool xServerAnswers(const char* display) {
    // Loaded at run time: the toolkit brings the library along, and the program
    // needs no X headers of its own for this one question.
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool answers = true;
    if (connect && hasError && disconnect) {
        void* connection = connect(display, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    ::dlclose(xcb);
    return answers;
}

bool displayIsDead(const std::function<const char*(const char*)>& environment) {
    const auto set = [&](const char* name) {
        const char* value = environment(name);
        return value && *value;
    };
    if (!set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return false;
    if (set("QT_QPA_PLATFORM") &&
        std::string_view(environment("QT_QPA_PLATFORM")).substr(0, 3) != "xcb")
        return false;
    return !xServerAnswers(environment("DISPLAY"));
}

} // namespace ilvea
