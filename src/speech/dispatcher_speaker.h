#pragma once
// Speaking through speech-dispatcher: each text is one message of the
// connection, and its end or cancellation ends the speak.

#include "speech/dispatcher_connection.h"
#include "speech/speaker.h"

#include <memory>

namespace ilvea {

std::unique_ptr<Speaker> makeDispatcherSpeaker(std::unique_ptr<DispatcherConnection> connection);

} // namespace ilvea
