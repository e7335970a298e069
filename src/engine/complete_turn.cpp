#include "engine/complete_turn.h"

#include "engine/replacement_pairs.h"
#include "engine/save_memory.h"
#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/text.h"

#include <exception>

namespace ilvea {

std::string learntQuestion(const Conversation& c, std::string INPUT) {
    return trim(applyReplacementPairs(c, lowerAscii(INPUT)));
}

std::string learntRecord(const Conversation& c, std::string INPUT, std::string_view plainReply) {
    // A line break inside would split the record when memory.txt is read again.
    return asOneLine(learntQuestion(c, std::move(INPUT)) + " ~ " + trim(plainReply));
}

TurnOutcome completeTurn(Conversation& c, std::string INPUT, std::string_view inputBoxText,
                         std::string shown, TurnHost& host) {
    TurnOutcome outcome;
    outcome.shown = std::move(shown);
    outcome.learnt = learntRecord(c, std::move(INPUT), c.MYRESULT);
    c.DATA.append(outcome.learnt);
    // On disk before the log line: however the session ends from here on, every
    // exchange in log.txt has its record in memory.txt.
    bool stored = true;
    if (!c.memoryUnread) {
        try {
            saveMemory(c, RecordFile::Durability::Deferred);
        } catch (const std::exception& error) {
            // Still in DATA; the next save tries again. Not logged either, so that
            // log.txt never holds an exchange that memory.txt lacks.
            stored = false;
            host.reportError(error.what());
        }
    }

    // The log keeps the input box exactly as typed.
    outcome.logLine = "user input:=  ";
    outcome.logLine.append(inputBoxText);
    outcome.logLine.append("   bots response:= ");
    outcome.logLine.append(c.MYRESULT);
    outcome.logLine = asOneLine(std::move(outcome.logLine));
    try {
        if (stored)
            appendLogLine(outcome.logLine);
    } catch (const FileError& error) {
        // The exchange is already learnt and shown; a lost log line must not cost the reply.
        host.reportError(error.what());
    }

    host.pumpMessages();
    host.speak(c.MYRESULT);
    return outcome;
}

} // namespace ilvea
