#pragma once

#include <atomic>
#include <cstdint>
#include <signal.h>

namespace cli {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP as the Cancel button. The first of them sets the session's
// Cancel_Flag and a sticky request that Reapply_Interrupt re-applies (a run clears Cancel_Flag at
// its start, so a signal between two runs of a series would otherwise be lost); a second one
// removes the temporary output files and ends the program at once with 128 + its number. Before
// the handler is installed the signals keep their default action: they end the program with no
// results.
class cInterrupt_Handler {
public:
    // Installs the handler for `cancel_flag` and forgets earlier signals; the destructor
    // restores the old handlers.
    explicit cInterrupt_Handler(std::atomic<uint8_t>& cancel_flag);
    ~cInterrupt_Handler();
    cInterrupt_Handler(const cInterrupt_Handler&) = delete;
    cInterrupt_Handler& operator=(const cInterrupt_Handler&) = delete;

private:
    struct sigaction Previous[3]{};
};

// The signals the handler takes, in the order of cInterrupt_Handler::Previous.
inline constexpr int Interrupt_Signals[3] = {SIGINT, SIGTERM, SIGHUP};

// Whether one of the signals came since the handler was installed.
bool Interrupted();
// The number of the first signal that came, or 0.
int Interrupt_Signal();

// Sets the handler's Cancel_Flag again if a signal came; called by the view at every event pump.
void Reapply_Interrupt();

} // namespace cli
