// KAVORN_SOUND as found at start, and the choice of sink it names, put off
// until the first tone plays: opening a device (ALSA reads its whole
// configuration) costs milliseconds, paid by a run that plays, not by
// every start.
#include <cstdlib>

#include "platform/host/sound_sink.h"

namespace {

struct SoundSetting {
    const char* text = nullptr;
    bool chosen = true;  // only sound_setting_read leaves the choice to be made
} setting;

}  // namespace

namespace host {

void sound_setting_read() {
    setting.text = std::getenv("KAVORN_SOUND");
    setting.chosen = false;
}

void sound_choose_at_first_tone() {
    if (setting.chosen) return;
    setting.chosen = true;
    sound_choose(setting.text);
}

}  // namespace host
