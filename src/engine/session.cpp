#include "engine/session.h"

#include "engine/activation.h"
#include "engine/greeting.h"
#include "engine/run_turn.h"
#include "engine/save_memory.h"
#include "knowledge/data_files.h"

#include <chrono>
#include <exception>

namespace ilvea {
namespace {

std::mt19937 seededFromTheClock() {
    std::seed_seq seed{
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
        static_cast<std::uint64_t>(std::random_device{}())};
    return std::mt19937(seed);
}

} // namespace

Session::Session(Conversation& conversation)
    : conversation_(conversation), random_(seededFromTheClock()) {}

Session::Session(Conversation& conversation, std::uint32_t seed)
    : conversation_(conversation), random_(seed) {}

void Session::create(SessionHost& host) {
    conversation_.DATA = RecordList();
    conversation_.THERESULTS.clear();
    try {
        createLogIfMissing();
    } catch (const std::exception& error) {
        host.reportError(error.what());
    }
}

void Session::activate() {
    reloadFromDataFiles(conversation_);
}

void Session::start(SessionHost& host) {
    create(host);
    try {
        activate();
    } catch (const std::exception& error) {
        host.reportError(error.what());
    }
}

std::string Session::greet(int hour, SessionHost& host) {
    std::string greeting = greetingForHour(hour);
    host.showLine(greeting);
    host.speak(greeting);
    return greeting;
}

TurnOutcome Session::turn(std::string_view inputBoxText, TurnHost& host) {
    return runTurn(conversation_, inputBoxText, host);
}

void Session::save(RecordFile::Durability durability) const {
    saveMemory(conversation_, durability);
}

void Session::exit(SessionHost& host, const std::function<void()>& beforeSave) {
    host.showLine(kFarewell);
    host.speak(kFarewell);
    if (beforeSave)
        beforeSave();
    save();
}

std::uint32_t Session::randomBelow(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random_);
}

} // namespace ilvea
