// The player's runs of the show and its seeks: the present counted, pause and steps, backwards
// play, walks, and where the next run of a seek goes on from.
#include "kit/player/player.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/show.h"
#include "driver/show_reset.h"
#include "kit/keys/key_delivery.h"
#include "kit/music/music_kit.h"
#include "kit/player/checkpoints.h"
#include "kit/player/player_state.h"

using namespace player_internal;

namespace player_internal {

Player player = {};

}  // namespace player_internal

namespace {

// A seek leaves the run under way at its next present and comes back here. Only the player's
// own records and the show's are read after the jump; no frame left has anything to undo.
std::jmp_buf leave_run;

// Where the show is at the present just counted: its own pass, a step of the fly-in or of the
// fly-out (counted here: the counter stands still through it).
void locate_present(ResumeAt* at, int32_t* step) {
    switch (show_stage()) {
        case ShowStage::closing:
            if (!player.closing) {
                player.closing = true;
                player.closing_first = player.presents;
            }
            *at = ResumeAt::after_closing_step;
            *step = static_cast<int32_t>(player.presents - player.closing_first);
            return;
        case ShowStage::fly_in:
            player.closing = false;
            *at = ResumeAt::after_opening_step;
            *step = show_fly_in_step();
            return;
        case ShowStage::pass:
            player.closing = false;
            *at = ResumeAt::after_pass;
            *step = 0;
            return;
    }
}

// Everything back for the next run of a seek: from the latest checkpoint before the frame sought,
// or, with none, as a fresh process has it.
void prepare_next_run(void (*rewind_host)()) {
    const Checkpoint* from = player.run_finished ? nullptr : checkpoints_before(player.target);
    player.run_finished = false;
    if (from != nullptr && show_checkpoint_restore(from->state)) {
        // Start-up has had the events of frame 0 (at the handler's installation).
        key_delivery_resume(from->state.handler, from->presents > 0 ? from->presents : 1);
        player.presents = from->presents;
        player.resume = true;
        player.resume_at = from->at;
        player.resume_step = from->step;
        player.closing = from->at == ResumeAt::after_closing_step;
        player.closing_first = from->presents - static_cast<uint32_t>(from->step);
    } else {
        show_reset();
        key_delivery_rewind();
        player.presents = 0;
        player.resume = false;
        player.closing = false;
    }
    player.behind = false;
    if (rewind_host != nullptr) rewind_host();
    player.phase = Phase::replaying;
}

}  // namespace

namespace player_internal {

// The run winds down, to go on unseen up to `target` (see player_seek).
void seek_to(uint32_t target, const uint8_t physical[256]) {
    if (player.ended) return;
    if (target < 1) target = 1;
    player.steps = 0;
    if (!player.script) cut_record(target, physical);
    player.target = target;
    if (player.phase != Phase::winding_down) key_delivery_send(&kEscape, 1);
    player.phase = Phase::winding_down;
}

// The walk under way stops where it is, paused again if it was; the music follows the frame.
void end_walk() {
    if (player.walk_to == 0) return;
    player.walk_to = 0;
    player.paused = player.walk_was_paused;
    player.anchored = false;
    player.music_moved = true;
}

}  // namespace player_internal

bool player_start(const PlayerSettings& settings) {
    player_stop();
    player.fps = settings.fps;
    player.taps = settings.taps;
    player.script = settings.replay;
    for (uint32_t& from : player.tap_from) from = kNoTap;
    for (uint32_t& pass : player.press_pass) pass = kUnread;
    if (settings.script_count > 0) {
        if (!reserve(settings.script_count)) return false;
        std::memcpy(player.record.events, settings.script,
                    settings.script_count * sizeof(KeyEvent));
        player.record.count = settings.script_count;
        recount_held();
    }
    music_kit_keep_across_runs(true);
    // The host's console shows and its music plays until the player says otherwise.
    followed = Followed{};
    player.started = true;
    return true;
}

void player_stop() {
    if (player.started) music_kit_keep_across_runs(false);
    checkpoints_clear();
    std::free(player.record.events);
    const uint32_t display_hz = player.display_hz;
    player = Player{};
    player.display_hz = display_hz;
}

bool player_run_ended(void (*rewind_host)()) {
    if (player.phase != Phase::winding_down || player.ended) {
        player.phase = Phase::playing;
        player.run_finished = true;
        return false;
    }
    prepare_next_run(rewind_host);
    return true;
}

int player_run_show(void (*rewind_host)()) {
    player.rewind_host = rewind_host;
    if (setjmp(leave_run) != 0) {
        player.in_run = false;
        prepare_next_run(player.rewind_host);
    }
    for (;;) {
        player.in_run = true;
        int status;
        if (player.resume) {
            // The keys due after the checkpoint's present, as that present would have delivered.
            key_delivery_frame(player.presents);
            status = demo_resume(player.resume_at, player.resume_step);
        } else {
            // demo_main's two parts, with the checkpoint of start-up's end between them.
            demo_start_up();
            checkpoints_take(0, ResumeAt::before_first_pass, 0);
            status = demo_resume(ResumeAt::before_first_pass, 0);
        }
        player.in_run = false;
        if (!player_run_ended(player.rewind_host)) return status;
    }
}

PresentKind player_present() {
    ++player.presents;
    player.arrived = false;
    if (player.phase == Phase::winding_down && player.in_run) std::longjmp(leave_run, 1);
    if (player.phase != Phase::winding_down && player.in_run) {
        ResumeAt at = ResumeAt::after_pass;
        int32_t step = 0;
        locate_present(&at, &step);
        checkpoints_take(player.presents, at, step);
    }
    switch (player.phase) {
        case Phase::winding_down:
            // (Outside player_run_show, which leaves the run here instead.) Held down at every
            // present, so that nothing takes it back before the show looks.
            key_delivery_send(&kEscape, 1);
            return PresentKind::hidden;
        case Phase::replaying:
            if (player.presents < player.target) {
                if (!player.script) release_read_taps();
                key_delivery_frame(player.presents);
                return PresentKind::hidden;
            }
            player.phase = Phase::playing;
            player.anchored = false;
            player.music_moved = true;
            // The keys pressed while the seek was under way reach the show now.
            for (uint32_t code = 0; code < 256; ++code) {
                if (player.press_pass[code] == kUnread &&
                    player.press_frame[code] <= player.presents)
                    player.press_pass[code] = passes();
            }
            release_read_taps();
            // A walk ends on its frame: paused again, it stays.
            if (player.walk_to == player.presents) end_walk();
            player.arrived = true;
            return PresentKind::arrived;
        case Phase::playing:
            break;
    }
    release_read_taps();
    if (player.walk_to == player.presents) end_walk();
    if (player.paused && player.steps > 0) {
        --player.steps;
        player.music_moved = true;
    }
    return PresentKind::shown;
}

uint32_t player_presents() {
    return player.presents;
}

bool player_arrived() {
    return player.arrived;
}

void player_deliver() {
    if (player.phase != Phase::playing) return;
    // Backwards or on a walk back, the frame shown has had its time: the one before it comes next.
    const bool back = player.backwards ? player.presents > 1
                                       : player.walk_to != 0 && player.walk_to < player.presents;
    if (back) {
        seek_to(player.presents - 1, player.held);
        return;
    }
    key_delivery_frame(player.presents);
}

void player_toggle_pause(int64_t now_us) {
    end_walk();
    player.paused = !player.paused;
    player.steps = 0;
    if (!player.paused) anchor(player.presents, now_us + pace_offset_us(1, player.fps));
}

bool player_paused() {
    return player.paused;
}

bool player_holds_frame() {
    // Backwards, the first frame stays until backwards play ends.
    const bool holds = player.backwards ? player.presents <= 1 : player.paused && player.steps == 0;
    return holds && player.phase == Phase::playing;
}

void player_play_backwards(bool on, int64_t now_us) {
    if (on == player.backwards || (on && player.ended)) return;
    end_walk();
    player.backwards = on;
    if (on) {
        player.backwards_was_paused = player.paused;
        player.paused = false;
        player.steps = 0;
        player.backwards_anchored = false;
        return;
    }
    // Forward again from the frame on screen, the music moved to its time.
    player.paused = player.backwards_was_paused;
    player.music_moved = true;
    anchor(player.presents, now_us + pace_offset_us(1, player.fps));
}

bool player_playing_backwards() {
    return player.backwards;
}

void player_step(int32_t frames, const uint8_t physical[256]) {
    if (frames == 0 || player.ended) return;
    end_walk();
    const bool was_paused = player.paused;
    player.paused = true;
    if (frames > 0) {
        // A running show stops on the frame on screen; a paused one shows the next.
        if (player.phase == Phase::winding_down) {
            player_seek(player.target + static_cast<uint32_t>(frames), physical);
        } else if (was_paused) {
            player.steps += static_cast<uint32_t>(frames);
        }
        return;
    }
    // Back from the frame the steps so far land on: the one a seek under way goes to, or the one
    // on screen and the steps still to show (keys that pile up count as pressed one by one).
    const uint32_t from =
        player.phase == Phase::playing ? player.presents + player.steps : player.target;
    const uint32_t back = static_cast<uint32_t>(-static_cast<int64_t>(frames));
    if (from > 1) player_seek(from > back ? from - back : 1, physical);
}

void player_restart(const uint8_t physical[256]) {
    player_seek(1, physical);
}

void player_seek(uint32_t target, const uint8_t physical[256]) {
    end_walk();
    seek_to(target, physical);
}

void player_walk_to(uint32_t target, const uint8_t physical[256]) {
    if (player.ended) return;
    if (target < 1) target = 1;
    if (player.walk_to != 0) {
        player.walk_to = target;
        return;
    }
    // Backwards play goes to the frame at once; a seek under way lands first, the walk goes on
    // from there.
    if (player.backwards) {
        player_seek(target, physical);
        return;
    }
    if (target == player.presents && player.phase == Phase::playing) return;
    player.walk_to = target;
    player.walk_was_paused = player.paused;
    player.paused = false;
    player.steps = 0;
}

bool player_walking() {
    return player.walk_to != 0;
}

bool player_hidden() {
    return player.phase != Phase::playing;
}

bool player_music_paused() {
    return player.paused || player.phase != Phase::playing || player.backwards ||
           player.walk_to != 0;
}

bool player_take_music_position(double* seconds) {
    if (!player.music_moved || player.phase != Phase::playing || player.backwards ||
        player.walk_to != 0)
        return false;
    player.music_moved = false;
    const uint32_t shown = player.presents > 0 ? player.presents - 1 : 0;
    *seconds = static_cast<double>(shown) / effective_fps();
    return true;
}
