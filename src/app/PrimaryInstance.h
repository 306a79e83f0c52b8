#pragma once

#include <chrono>
#include <string>

namespace scrivlet {

// A second launch hands its paths to the running instance over the session bus, and GApplication
// waits for that instance's main loop to answer while it registers, 25 seconds and more. An
// instance that hangs would make every later launch hang with it.

// Whether an instance of `appId` owns its name on the session bus but does not answer a call
// that needs its main loop within `timeout`, or answers it with an error: then no hand-over can
// work. False without a session bus and without an owner.
bool runningInstanceIsUnresponsive(const std::string& appId, std::chrono::milliseconds timeout);

} // namespace scrivlet
