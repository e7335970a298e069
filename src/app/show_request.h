#pragma once
// A second start on a data folder in use asks the running Ilvea to show her
// window, through a local socket in the user's runtime directory named after
// the folder. The data directory lock stays the only judge of who runs: the
// socket only carries the request.

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;

namespace ilvea {

// The socket's path for `dataDir` (the same for every spelling of the folder),
// or empty when the user has no runtime directory.
std::string showRequestSocketPath(const std::filesystem::path& dataDir);

// Answers show requests for `dataDir` from the event loop while it lives. Only
// for the holder of the folder's lock, which makes a socket already there a
// crashed predecessor's: it is replaced.
class ShowRequestServer : public QObject {
public:
    ShowRequestServer(const std::filesystem::path& dataDir, std::function<void()> show);
    ~ShowRequestServer() override;

    bool listening() const { return fd_ >= 0; }

private:
    struct Client;
    void acceptClients();
    void readFrom(int fd);

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::unique_ptr<Client>> clients_;
    std::function<void()> show_;
};

// Asks the Ilvea running on `dataDir` to show her window; true when she
// confirmed within `timeout`.
bool askRunningToShow(const std::filesystem::path& dataDir, std::chrono::milliseconds timeout);

} // namespace ilvea
