#pragma once

namespace platform {

// Plays a sine tone on the sound device; returns when it has played, or at once when there is
// no sound device.
void Beep(unsigned hertz, unsigned milliseconds);

// The ALSA implementation behind the default service.
void Play_Tone_Alsa(unsigned hertz, unsigned milliseconds);

} // namespace platform
