#pragma once
// SIGTERM, SIGINT and SIGHUP (logging out, Ctrl-C, a closed terminal) end the
// program the way its user would end it, so that the usual save runs. The
// handler only notes the signal and writes a byte to a pipe: the event loop, or
// the console's reading loop, does the rest outside the handler.

namespace ilvea {

// Installs the handlers. Interrupted reads are not restarted, so a console
// waiting for its next line wakes up at once; with `endStandardInput` the
// handler also puts an empty input in place of standard input, so that a read
// that was about to start finds its end too.
void catchTerminationSignals(bool endStandardInput = false);

// Whether one of the signals has arrived.
bool terminationRequested();

// Becomes readable once one of the signals has arrived; -1 before installing.
int terminationFd();

} // namespace ilvea
