// The null host's keyboard: the shared byte source (shared/keys/key_delivery.cpp holds the attached
// handler) over the key script of --keys.
//   host_key_script       the script of --keys; none without it
//   keyboard_source_poll  a wait for a key jumps to the script's next event (no time passes here)
#include "hosts/null/null_host.h"
#include "kit/host/host.h"
#include "kit/keys/key_delivery.h"
#include "platform/keyboard_source.h"

KeyScript host_key_script() {
    return KeyScript{null_settings.events, null_settings.event_count};
}

void keyboard_source_poll() {
    key_delivery_next_event();
}
