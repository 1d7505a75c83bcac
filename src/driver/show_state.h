// The show's process-wide state, all of it, listed once.
//
// Each part of the show keeps what it carries from call to call in one plain record, defined in
// its own header; the record's one instance is show_record<Record>, and the header binds the
// show's names to its fields (frame_counter is a reference to loop_state.frame_counter), so the
// code reads and runs as it would with plain globals. A record has an instance only if one of the
// two lists below names it, and everything that must cover the whole state (the reset, the
// benchmarks' snapshot, the tests' per-frame record and comparison) is made from the lists, by
// driver/show_state_copy.h. New state goes into a record here, not into a file-static variable.
//
// Not state: the scratch tables that a call fills and uses up before it returns (blend, column
// and row tables, row buffers, the landscape's view). They carry nothing from one call to the
// next and are marked where they are.
#pragma once
#include <type_traits>

struct LoopState;        // driver/demo.h
struct Pictures;         // driver/demo.h
struct EffectFlags;      // driver/show.h
struct RandomState;      // driver/random.h
struct ErrorLogState;    // diagnostics/error_log.h
struct FrameRateState;   // diagnostics/frame_rate.h
struct KeyboardState;    // input/keyboard.h
struct MouseState;       // input/mouse.h
struct VideoState;       // graphics/video.h
struct ScreenshotState;  // images/image.h
struct PlasmaPhases;     // effects/plasma.h
struct TrigTables;       // effects/plasma.h
struct VoxelCamera;      // effects/landscape.h
struct LandscapeMaps;    // effects/landscape.h
struct MusicState;       // music/music.h

// A list of record types.
template <typename... Records>
struct RecordList {};

// What a pass of the frame loop may change (the key tables change with every keyboard byte).
using PassRecords =
    RecordList<LoopState, EffectFlags, RandomState, ErrorLogState, FrameRateState, KeyboardState,
               MouseState, VideoState, ScreenshotState, PlasmaPhases, VoxelCamera>;
// What start-up fills once and the passes only read.
using StartUpRecords = RecordList<Pictures, TrigTables, LandscapeMaps, MusicState>;

template <typename Record, typename... Records>
constexpr bool is_listed(RecordList<Records...>) {
    return (std::is_same_v<Record, Records> || ...);
}

template <typename Record>
concept ShowStateRecord = is_listed<Record>(PassRecords{}) || is_listed<Record>(StartUpRecords{});

// The one instance of each listed record, as a fresh process has it: zero, or the record's own
// default where a field starts elsewhere (the video mode at -1, the generator at 1).
template <ShowStateRecord Record>
inline constinit Record show_record{};
