#include "platform/tone.h"

#include "platform/services.h"

#include <alsa/asoundlib.h>
#include <cmath>
#include <cstdarg>
#include <vector>

namespace platform {

namespace {

// ALSA prints its own complaints (no card, no configuration) on stderr; a missing sound device is
// no error of this program, so they are silenced.
void Silent_Alsa_Error(const char*, int, const char*, int, const char*, ...) {}

constexpr unsigned Sample_Rate = 48000;
constexpr double Amplitude = 0.3 * 32767.0;

} // namespace

void Play_Tone_Alsa(unsigned hertz, unsigned milliseconds)
{
    snd_lib_error_set_handler(Silent_Alsa_Error);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a device held by another program must not hang the caller.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return;
    }
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           Sample_Rate, 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return;
    }
    const size_t frames = static_cast<size_t>(Sample_Rate) * milliseconds / 1000;
    std::vector<int16_t> samples(frames);
    const double step = 2.0 * M_PI * hertz / Sample_Rate;
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<int16_t>(Amplitude * std::sin(step * static_cast<double>(i)));
    }
    size_t done = 0;
    while (done < frames) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + done, frames - done);
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                break;
            }
            continue;
        }
        done += static_cast<size_t>(written);
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
}

void Beep(unsigned hertz, unsigned milliseconds)
{
    Services().Beep(hertz, milliseconds);
}

} // namespace platform
