#pragma once

#include <signal.h>

// Ctrl-C as the Cancel button. The first SIGINT sets Cancel_Flag and a sticky request that
// Reapply_Interrupt re-applies (a run clears Cancel_Flag at its start, so a Ctrl-C between two
// runs of a series would otherwise be lost); the second ends the program at once with 130.
class cInterrupt_Handler {
public:
    // Installs the handler and forgets earlier Ctrl-Cs; the destructor restores the old one.
    cInterrupt_Handler();
    ~cInterrupt_Handler();
    cInterrupt_Handler(const cInterrupt_Handler&) = delete;
    cInterrupt_Handler& operator=(const cInterrupt_Handler&) = delete;

private:
    struct sigaction Previous {};
};

// Whether a Ctrl-C came since the handler was installed.
bool Interrupted();

// Sets Cancel_Flag again if a Ctrl-C came; called by the view at every event pump.
void Reapply_Interrupt();
