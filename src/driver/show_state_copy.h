// Copies of the show's state, made from the lists of driver/show_state.h. Includes the header of
// every record, since a copy needs them all.
#pragma once

#include "diagnostics/error_log.h"
#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/random.h"
#include "driver/show.h"
#include "driver/show_state.h"
#include "effects/landscape.h"
#include "effects/plasma.h"
#include "graphics/video.h"
#include "images/image.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "music/music.h"

// A copy of the records of one list: one value holding each of them, so that its fields have the
// show's names (copy.frame_counter) and two copies compare field by field.
template <typename... Records>
struct RecordCopy : Records... {
    bool operator==(const RecordCopy&) const = default;
};

// The records of a list as they are now.
template <typename... Records>
RecordCopy<Records...> save_records(RecordList<Records...>) {
    RecordCopy<Records...> copy{};
    ((static_cast<Records&>(copy) = show_record<Records>), ...);
    return copy;
}

// Sets the records of a copy back to it.
template <typename... Records>
void load_records(const RecordCopy<Records...>& copy) {
    ((show_record<Records> = static_cast<const Records&>(copy)), ...);
}

// Sets the records of a list as a fresh process has them. What they own must be freed first.
template <typename... Records>
void reset_records(RecordList<Records...>) {
    ((show_record<Records> = Records{}), ...);
}

// The state between two passes, all that a pass reads and changes.
using PassState = decltype(save_records(PassRecords{}));
