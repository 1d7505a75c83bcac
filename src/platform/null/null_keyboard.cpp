// The null host's keyboard: the shared byte source (shared/keys/key_delivery.cpp holds the attached
// handler) with nothing to send.
//   host_key_script       no scripted events
//   keyboard_source_poll  nothing: no key ever comes, so a wait for a key does not end
#include "platform/keyboard_source.h"
#include "platform/shared/host/host.h"

KeyScript host_key_script() {
    return KeyScript{nullptr, 0};
}

void keyboard_source_poll() {}
