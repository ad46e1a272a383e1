// Text forms of a captured frame: one JSON Lines record for the --frames log and one line
// for the frame viewer.
#pragma once

#include <cstddef>

#include "radio_decode.h"

namespace radioview {

// Both return the length written (the text is cut to fit `size`, always terminated).
// `dropped` is the number of frames the queue had dropped when this one was read.
size_t format_json(char *out, size_t size, const Record &r, const Decoded &d, u32 dropped);
size_t format_line(char *out, size_t size, const Record &r, const Decoded &d);

}  // namespace radioview
