/*
 * Keeps one client connection to speech-dispatcher and runs its libspeechd calls on a thread of
 * its own, so that a hanging daemon cannot hold the caller. connectToDispatcher starts the thread
 * around a shared Line, opens the connection there and enters the line in a registry by client id.
 * Questions and settings are queued as jobs and awaited for a limited time; speaking and
 * cancelling are queued without a wait. Ends of messages come back through onEvent, which finds
 * the line and lets it run the stored callback. One missed time limit marks the line broken, and
 * it takes no further jobs.
 */
#include "speech/dispatcher_connection.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <libspeechd.h>
#include <libspeechd_version.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace ilvea {
namespace {

// A daemon whose output module hangs (no audio output behind it) stops
// answering, and libspeechd then waits for ever. Every call therefore runs on
// the connection's own thread, and the caller waits at most this long.
constexpr auto kConnectTime = std::chrono::seconds(4);
constexpr auto kAnswerTime = std::chrono::seconds(2);
// A module may have many thousand voices (espeak-ng's variants).
constexpr auto kVoiceListTime = std::chrono::seconds(15);
// How long the daemon may take to end an empty message before it is taken to
// have no audio output.
constexpr auto kEmptyMessageEnd = std::chrono::milliseconds(1500);

// Copies a string that libspeechd allocated and frees the original; null gives an empty string.
std::string owned(char* text) {
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// What the connection's thread and its owner share. A thread stuck in
// libspeechd keeps it alive after the owner has gone.
struct Line {
    std::mutex mutex;
    // Shared by the thread waiting for jobs, callers waiting for answers and the destructor
    // waiting for `finished`; hence notify_all and a predicate on each wait.
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool closing = false;
    bool finished = false;
    // A call did not come back in time: everything is refused from then on.
    bool broken = false;
    // Written only on the serving thread, under the mutex, so jobs on that thread may read it
    // without locking. Null until the daemon is connected, and again once serve() has taken it to
    // close.
    SPDConnection* connection = nullptr;
    std::size_t clientId = 0;
    // The message being spoken: its number once spd_say has returned it, and
    // the ends that came before that.
    DispatcherConnection::Ended ended;
    long message = -1;
    std::set<std::size_t> endedEarly;

    // The thread's loop. Jobs run one at a time in the order posted, without the mutex, because
    // they lock it themselves. Closing does not drop queued jobs: with two still waiting, both run
    // before the connection is closed.
    void serve() {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [this] { return !jobs.empty() || closing; });
            if (jobs.empty())
                break;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        // The mutex is released before closing, as libspeechd's event thread may need it in
        // messageEnded() meanwhile.
        SPDConnection* open = connection;
        connection = nullptr;
        lock.unlock();
        if (open) {
            spd_cancel(open);
            spd_close(open);
        }
        lock.lock();
        finished = true;
        changed.notify_all();
    }

    // Runs `job` on the thread; false when the line is broken or closing.
    bool post(std::function<void()> job) {
        const std::lock_guard lock(mutex);
        if (broken || closing)
            return false;
        jobs.push_back(std::move(job));
        changed.notify_all();
        return true;
    }

    // Runs `call` on the thread and waits for its result at most `patience`;
    // nothing when it did not come in time (the line is broken then).
    template <typename Result>
    std::optional<Result> ask(std::function<Result(SPDConnection*)> call,
                              std::chrono::milliseconds patience) {
        struct Answer {
            std::optional<Result> value;
        };
        // Shared with the job, so that a call coming back after the caller gave up still has a
        // place for its value.
        const auto answer = std::make_shared<Answer>();
        if (!post([this, call, answer] {
                Result value = call(connection);
                const std::lock_guard lock(mutex);
                answer->value = std::move(value);
                changed.notify_all();
            }))
            return std::nullopt;
        std::unique_lock lock(mutex);
        // The time counts from the posting, so jobs queued earlier use it up too. Nothing sets
        // `broken` back: later posts are refused at once instead of waiting behind the stuck call.
        if (!changed.wait_for(lock, patience, [&] { return answer->value.has_value(); })) {
            broken = true;
            return std::nullopt;
        }
        return std::move(answer->value);
    }

    // An end or cancellation reported by libspeechd's own thread.
    void messageEnded(std::size_t number) {
        DispatcherConnection::Ended call;
        {
            const std::lock_guard lock(mutex);
            // While `message` is -1 the number is not known yet, so the end is kept for say()'s
            // job to compare. After that, ends of other messages are ignored: with message 7 being
            // spoken, a late end of 6 does nothing.
            if (message >= 0 && static_cast<std::size_t>(message) == number)
                call = std::move(ended);
            else if (message < 0)
                endedEarly.insert(number);
        }
        // Called without the mutex, since the callback may call say(), which locks it.
        if (call)
            call();
    }
};

// libspeechd calls back with the client id and no user data; this finds the
// line again.
std::mutex registryMutex;
std::map<std::size_t, std::shared_ptr<Line>> registry;

// The registry is unlocked before the callback runs, and the copied pointer keeps the line alive
// even if its owner is destroyed meanwhile.
void onEvent(std::size_t message, std::size_t client, SPDNotificationType) {
    std::shared_ptr<Line> line;
    {
        const std::lock_guard lock(registryMutex);
        const auto found = registry.find(client);
        if (found != registry.end())
            line = found->second;
    }
    if (line)
        line->messageEnded(message);
}

class LibspeechdConnection final : public DispatcherConnection {
public:
    explicit LibspeechdConnection(std::shared_ptr<Line> line, std::thread thread)
        : line_(std::move(line)), thread_(std::move(thread)) {}

    // Leaves the registry first so that no new event finds the line, then drops `ended` and gives
    // the thread kAnswerTime to finish.
    ~LibspeechdConnection() override {
        {
            const std::lock_guard lock(registryMutex);
            registry.erase(line_->clientId);
        }
        {
            const std::lock_guard lock(line_->mutex);
            line_->closing = true;
            line_->ended = nullptr;
            line_->changed.notify_all();
        }
        // A thread stuck in the daemon is left to the end of the process.
        std::unique_lock lock(line_->mutex);
        if (line_->changed.wait_for(lock, kAnswerTime, [this] { return line_->finished; })) {
            lock.unlock();
            thread_.join();
        } else {
            line_->broken = true;
            lock.unlock();
            thread_.detach();
        }
    }

    std::vector<std::string> outputModules() override {
        return ask<std::vector<std::string>>([](SPDConnection* connection) {
            std::vector<std::string> modules;
            char** list = spd_list_modules(connection);
            for (char** module = list; module && *module; ++module)
                modules.emplace_back(*module);
            free_spd_modules(list);
            return modules;
        });
    }

    std::string outputModule() override {
        return ask<std::string>(
            [](SPDConnection* connection) { return owned(spd_get_output_module(connection)); });
    }

    std::vector<std::string> voices() override {
        return ask<std::vector<std::string>>(kVoiceListTime, [](SPDConnection* connection) {
            std::vector<std::string> names;
            SPDVoice** list = spd_list_synthesis_voices(connection);
            for (SPDVoice** voice = list; voice && *voice; ++voice)
                if ((*voice)->name)
                    names.emplace_back((*voice)->name);
            free_spd_voices(list);
            return names;
        });
    }

    std::string language() override {
        return ask<std::string>(
            [](SPDConnection* connection) { return owned(spd_get_language(connection)); });
    }

    bool setOutputModule(const std::string& module) override {
        // Captured by value: when the caller's wait runs out, the job may still run after `module`
        // is gone.
        return ask<bool>([module](SPDConnection* connection) {
            return spd_set_output_module(connection, module.c_str()) == 0;
        });
    }
    bool setVoice(const std::string& voice) override {
        return ask<bool>([voice](SPDConnection* connection) {
            return spd_set_synthesis_voice(connection, voice.c_str()) == 0;
        });
    }
    bool setLanguage(const std::string& language) override {
        return ask<bool>([language](SPDConnection* connection) {
            return spd_set_language(connection, language.c_str()) == 0;
        });
    }

    // Sends an empty SSML document and waits for its end. The two mode switches and the message
    // are queued in this order, so only this message goes out in SSML mode.
    bool endsSpeech() override {
        struct End {
            std::mutex mutex;
            std::condition_variable changed;
            bool ended = false;
        };
        // Shared: an end that comes just as the wait gives up still finds it.
        const auto end = std::make_shared<End>();
        if (!ask<bool>([](SPDConnection* connection) {
                return spd_set_data_mode(connection, SPD_DATA_SSML) == 0;
            }))
            return false;
        say("<speak></speak>", [end] {
            const std::lock_guard lock(end->mutex);
            end->ended = true;
            end->changed.notify_all();
        });
        // Done before the end is awaited and whether or not it comes: later texts would otherwise
        // be read as markup.
        const bool textAgain = ask<bool>([](SPDConnection* connection) {
            return spd_set_data_mode(connection, SPD_DATA_TEXT) == 0;
        });
        std::unique_lock lock(end->mutex);
        const bool ended =
            end->changed.wait_for(lock, kEmptyMessageEnd, [&end] { return end->ended; });
        return ended && textAgain;
    }

    // The number is unknown until spd_say returns, and the end can be reported before that. If
    // spd_say returns 7 and 7 is already in endedEarly, the job runs the callback itself;
    // otherwise messageEnded() does so when 7 is reported. A negative number means that spd_say
    // failed, and the callback runs at once.
    void say(std::string_view text, Ended ended) override {
        const std::shared_ptr<Line> line = line_;
        {
            const std::lock_guard lock(line->mutex);
            // Copied rather than moved, because the refusal path below still calls `ended`.
            line->ended = ended;
            line->message = -1;
            line->endedEarly.clear();
        }
        const bool posted = line->post([line, text = std::string(text)] {
            const int message = spd_say(line->connection, SPD_MESSAGE, text.c_str());
            Ended call;
            {
                const std::lock_guard lock(line->mutex);
                line->message = message;
                if (message < 0 || line->endedEarly.count(static_cast<std::size_t>(message)))
                    call = std::move(line->ended);
                line->endedEarly.clear();
            }
            if (call)
                call();
        });
        if (!posted) {
            {
                const std::lock_guard lock(line->mutex);
                line->ended = nullptr;
            }
            ended();
        }
    }

    // Queued like the other jobs, so it cannot overtake the say() before it. The cancel event then
    // runs the message's callback.
    void cancel() override {
        const std::shared_ptr<Line> line = line_;
        line->post([line] { spd_cancel(line->connection); });
    }

private:
    template <typename Result>
    Result ask(std::function<Result(SPDConnection*)> call,
               std::chrono::milliseconds patience = kAnswerTime) {
        // No answer in time becomes an empty list, an empty string or false, so callers cannot
        // tell it from such an answer.
        return line_->ask<Result>(std::move(call), patience).value_or(Result{});
    }
    template <typename Result>
    Result ask(std::chrono::milliseconds patience, std::function<Result(SPDConnection*)> call) {
        return ask<Result>(std::move(call), patience);
    }

    std::shared_ptr<Line> line_;
    std::thread thread_;
};

} // namespace

// Opens the connection as the new thread's first job. The result has three forms: nothing when the
// time ran out, a reason when opening failed, and an empty string on success.
std::unique_ptr<DispatcherConnection> connectToDispatcher(std::string& why) {
    auto line = std::make_shared<Line>();
    std::thread thread([line] { line->serve(); });
    const std::optional<std::string> error = line->ask<std::string>(
        [line](SPDConnection*) {
            char* error = nullptr;
            // Threaded mode lets libspeechd read events on its own thread, which the callbacks
            // need; the 1 asks it to start the daemon if necessary.
            SPDConnection* connection =
                spd_open2("ilvea", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
            std::string reason = error ? error : "no connection";
            std::free(error);
            if (!connection)
                return reason;
            connection->callback_end = &onEvent;
            connection->callback_cancel = &onEvent;
            spd_set_notification_on(connection, SPD_END);
            spd_set_notification_on(connection, SPD_CANCEL);
            const std::lock_guard lock(line->mutex);
            line->connection = connection;
            line->clientId = static_cast<std::size_t>(spd_get_client_id(connection));
            return std::string();
        },
        kConnectTime);
    bool connected = false;
    {
        const std::lock_guard lock(line->mutex);
        connected = error && error->empty() && line->connection;
        // Lets serve() end. If the daemon connects only after the time limit, serve() still closes
        // that connection.
        if (!connected)
            line->closing = true;
        line->changed.notify_all();
    }
    if (!connected) {
        why = !error ? "it does not answer" : *error;
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        // A broken line's thread may still be inside spd_open2, and joining it would block the
        // caller.
        if (line->broken)
            thread.detach();
        else
            thread.join();
        return nullptr;
    }
    {
        const std::lock_guard lock(registryMutex);
        // Registered before the connection is handed out, so that the end of its first message
        // finds the line.
        registry[line->clientId] = line;
    }
    return std::make_unique<LibspeechdConnection>(line, std::move(thread));
}

std::string dispatcherVersion() {
    return std::to_string(LIBSPEECHD_MAJOR_VERSION) + "." +
           std::to_string(LIBSPEECHD_MINOR_VERSION) + "." +
           std::to_string(LIBSPEECHD_MICRO_VERSION);
}

} // namespace ilvea
