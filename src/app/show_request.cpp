/*
 * Lets a second start have the running program show its window, over a Unix socket whose name both
 * sides derive from the data directory. The asker sends kRequest and waits for kAnswer; the server
 * runs its callback, replies and closes the connection. The server works without blocking, driven
 * by socket notifiers of the Qt event loop, while the asker blocks until its deadline at most.
 * Without a usable socket path the server stays idle and the asker returns false.
 */
#include "app/show_request.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace ilvea {
namespace {

constexpr std::string_view kRequest = "show\n";
constexpr std::string_view kAnswer = "shown\n";

bool toAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    return true;
}

// Waits until `fd` is ready for `events` or the deadline has passed.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Rounded up, since 0.4 ms cut to 0 would end the wait early. Taken anew on each turn, so
        // that interrupting signals do not lengthen the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Closes the descriptor on each return path; a copy would close it twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string showRequestSocketPath(const std::filesystem::path& dataDir) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return {};
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(dataDir, error);
    if (error)
        folder = std::filesystem::absolute(dataDir);
    // The digest keeps the name short whatever the folder's length: /run/user/1000 gives 14 + 7 +
    // 24 + 7 = 52 characters, within the 108 of sun_path on Linux. canonical() above makes links
    // to one folder give one name.
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(folder.string()),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(24);
    return std::string(runtime) + "/ilvea-" + digest.toStdString() + ".socket";
}

struct ShowRequestServer::Client {
    std::unique_ptr<QSocketNotifier> notifier;
    std::string received;
};

ShowRequestServer::ShowRequestServer(const std::filesystem::path& dataDir,
                                     std::function<void()> show)
    : path_(showRequestSocketPath(dataDir)), show_(std::move(show)) {
    sockaddr_un address;
    if (!toAddress(path_, address))
        return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    // bind fails when the path exists, so the unlink above clears a socket left by a crash.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0) {
        ::close(fd_);
        // Tells the destructor that there is no socket to close or unlink.
        fd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { acceptClients(); });
}

ShowRequestServer::~ShowRequestServer() {
    for (auto& [fd, client] : clients_) {
        // The notifier goes before its descriptor, so that the event loop does not watch a closed
        // one.
        client->notifier.reset();
        ::close(fd);
    }
    if (fd_ >= 0) {
        notifier_.reset();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

// One activation can stand for several waiting connections; the loop takes them until the
// non-blocking accept4 fails.
void ShowRequestServer::acceptClients() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto client = std::make_unique<Client>();
        client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client->notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { readFrom(fd); });
        clients_[fd] = std::move(client);
    }
}

void ShowRequestServer::readFrom(int fd) {
    Client& client = *clients_.at(fd);
    char bytes[16];
    const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got > 0)
        client.received.append(bytes, static_cast<std::size_t>(got));
    const bool complete = client.received.find('\n') != std::string::npos;
    // "sho" is 3 of 5 bytes and waits for more; a "w" and a newline then complete it. Five bytes
    // without a newline, an end of stream or an error go on to the close below.
    if (got > 0 && !complete && client.received.size() < kRequest.size())
        return;
    if (client.received == kRequest) {
        show_();
        ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
    }
    // Closed from the event loop: this runs inside the notifier's own signal.
    client.notifier->setEnabled(false);
    client.notifier.release()->deleteLater();
    // `client` refers into the map and must not be used after this.
    clients_.erase(fd);
    ::close(fd);
}

bool askRunningToShow(const std::filesystem::path& dataDir, std::chrono::milliseconds timeout) {
    // One deadline covers connecting and the wait for the answer together.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    sockaddr_un address;
    if (!toAddress(showRequestSocketPath(dataDir), address))
        return false;
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    // Nobody listening (a console session holds the folder, or a crash left
    // the socket) refuses at once.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
           0) {
        if (errno == EINTR)
            continue;
        // A full queue of connections: the running one is busy; try again shortly.
        if (errno != EAGAIN || std::chrono::steady_clock::now() >= deadline)
            return false;
        ::poll(nullptr, 0, 10);
    }
    // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE.
    if (::send(socket.get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kRequest.size()))
        return false;
    std::string answer;
    // A connection can succeed before the running program accepts it, so it takes the full answer
    // to prove that the callback ran.
    while (answer.find('\n') == std::string::npos && answer.size() < kAnswer.size()) {
        if (!waitFor(socket.get(), POLLIN, deadline))
            return false;
        char bytes[16];
        const ssize_t got = ::recv(socket.get(), bytes, sizeof bytes, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            return false;
        answer.append(bytes, static_cast<std::size_t>(got));
    }
    return answer == kAnswer;
}

} // namespace ilvea
