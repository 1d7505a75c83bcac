// The keyboard byte source of every host (platform/keyboard_source.h, all but the poll): the
// attached handler, the host's key script (host_key_script) whose events are due after a number
// of presented frames, and bytes a host sends now. Everything reaches the handler on the show's
// thread, between two frames or while the show waits for a key, so the key tables keep their one
// writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keyboard_source.h"

// Hands bytes to the attached handler now (dropped while none is attached). Only for a host that
// calls it on the show's thread between frames.
void key_delivery_send(const uint8_t* bytes, std::size_t count);

// After `frames` presented frames: the scripted events due by then.
void key_delivery_frame(uint32_t frames);

// Delivers the next scripted event now, whatever frame it is due at (a wait for a key passes no
// frames, so the script's time jumps to it). False when the script has no event left.
bool key_delivery_next_event();

// Goes on from a run's earlier point: `handler` attached, the script's events due after fewer
// than `frames` presents counted as delivered, the rest still to come.
void key_delivery_resume(KeyboardHandler handler, uint32_t frames);

// Back to a fresh process's state: no handler, the script from its first event.
void key_delivery_rewind();
