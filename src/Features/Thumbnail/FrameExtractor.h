#ifndef TAVREL_FRAME_EXTRACTOR_H
#define TAVREL_FRAME_EXTRACTOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One decoded frame as packed RGBA: `height` rows of `width` * 4 bytes, no
   padding. `data` comes from malloc and belongs to the caller, who frees it;
   it is null when no frame came back (test `data`, never the sizes). */
typedef struct tavrel_frame {
    uint8_t* data;
    int32_t width;
    int32_t height;
} tavrel_frame;

/* Asked between reads and decoded packets: a nonzero answer ends the decode
   at once with no frame. Called on the decoding thread. */
typedef int (*tavrel_interrupt_fn)(void* opaque);

/* Decodes the key frame at or before `seconds` (counted from the video's
   first time stamp), the last one, of the best video stream in the file at
   `path`, and scales it down to `max_width` when it is wider (`max_width` <
   1: no cap). A time before the first frame gives the first frame, one past
   the last key frame that key frame.
   Blocking; keeps no state, so calls may run on several threads at once.
   Only the named regular file is read: no FIFO or device, no other protocol,
   no file that the media names (playlist entries, manifests, external
   references); its container must be one the player plays as a movie. */
tavrel_frame tavrel_extract_frame(const char* path, int32_t max_width, double seconds);

/* The same, stopping when `interrupted(opaque)` answers nonzero (no check
   when it is null). */
tavrel_frame tavrel_extract_frame_interruptible(const char* path, int32_t max_width, double seconds,
                                                tavrel_interrupt_fn interrupted, void* opaque);

#ifdef __cplusplus
}
#endif

#endif
