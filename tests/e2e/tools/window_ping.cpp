// Asks an X window's event loop every few milliseconds whether it answers:
// sends _NET_WM_PING, as a window manager does, and times each pong.
//
// usage: window_ping <window-id> <seconds>
// Prints one line per ping: "<send time, ms of CLOCK_MONOTONIC> <round trip ms>"
// (round trip -1: no answer before the end). SIGTERM ends it early.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

// SIGTERM only sets this flag, because little more than writing a volatile sig_atomic_t is allowed
// in a signal handler; the loop in main then ends normally and the pings recorded so far are still
// printed.
volatile std::sig_atomic_t stopped = 0;
void stop(int) {
    stopped = 1;
}

// Waits for the server's reply, so it is called before the timed loop. A failed request gives
// XCB_ATOM_NONE; the caller owns the reply, and free accepts the null of a failure.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_ping <window-id> <seconds>\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window_ping: no X connection\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The pong goes to the root window (Qt sends it to structure listeners,
    // other toolkits to substructure ones).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");

    std::vector<double> sent;
    std::vector<double> answered;
    const double end = nowMs() + seconds * 1000.0;
    double nextPing = nowMs();
    const int fd = xcb_get_file_descriptor(connection);
    std::signal(SIGTERM, stop);
    while (nowMs() < end && !stopped) {
        if (nowMs() >= nextPing) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            // The timestamp slot carries a serial instead, counted from 1: ping 1 belongs to
            // sent[0], and the pong that echoes it finds its send time by index.
            event.data.data32[1] = static_cast<uint32_t>(sent.size() + 1);
            event.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(connection);
            sent.push_back(nowMs());
            answered.push_back(-1);
            // Steps from the due time, not from now: after a stall of 20 ms about four overdue
            // pings go out on successive passes.
            nextPing += 5.0;
        }
        pollfd wait{fd, POLLIN, 0};
        // Rounds down, so with 0.7 ms left poll returns at once and the loop spins until the ping
        // is due. The floor of 0 matters because a negative timeout would make poll wait without
        // limit.
        const int timeout = static_cast<int>(std::max(0.0, nextPing - nowMs()));
        poll(&wait, 1, timeout);
        // Empties the queue, since one read of the socket can bring in several events and poll
        // would not report those xcb already holds.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events sent through SendEvent, as pongs are, and has to be masked
            // off.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                const uint32_t serial = message->data.data32[1];
                // The range check protects the index, and a slot already filled keeps its first
                // time.
                if (message->type == protocols && message->data.data32[0] == ping && serial > 0 &&
                    serial <= sent.size() && answered[serial - 1] < 0)
                    answered[serial - 1] = nowMs() - sent[serial - 1];
            }
            std::free(event);
        }
        // A closed connection leaves the descriptor readable, so without this the loop would spin
        // until the end time.
        if (xcb_connection_has_error(connection))
            break;
    }
    for (std::size_t i = 0; i < sent.size(); ++i)
        std::printf("%.1f %.1f\n", sent[i], answered[i]);
    xcb_disconnect(connection);
    return 0;
}
