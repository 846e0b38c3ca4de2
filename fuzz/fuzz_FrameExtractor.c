/* Feeds arbitrary bytes to the frame extractor as a media file. The
   extractor reads files by path, so each input is written to one private
   scratch file first; the time asked for varies with the input's length. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libavutil/log.h>

#include "Features/Thumbnail/FrameExtractor.h"

static char scratch_path[4096];
static int scratch_fd = -1;

static void remove_scratch(void)
{
    if (scratch_fd >= 0)
        unlink(scratch_path);
}

int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    const char* dir = getenv("TMPDIR");
    snprintf(scratch_path, sizeof scratch_path, "%s/tavrel-fuzz-XXXXXX", dir && *dir ? dir : "/tmp");
    scratch_fd = mkstemp(scratch_path);
    if (scratch_fd < 0) {
        perror("mkstemp");
        abort();
    }
    atexit(remove_scratch);
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(scratch_fd, 0) != 0)
        abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(scratch_fd, data + done, size - done, (off_t)done);
        if (n <= 0)
            abort();
        done += (size_t)n;
    }
    const double seconds = (double)(size % 11) * 0.5;
    tavrel_frame frame = tavrel_extract_frame(scratch_path, 240, seconds);
    if (frame.data) {
        /* Touch every byte the record claims, so a short buffer shows. */
        volatile uint8_t sum = 0;
        const size_t bytes = (size_t)frame.width * (size_t)frame.height * 4;
        for (size_t i = 0; i < bytes; ++i)
            sum ^= frame.data[i];
        (void)sum;
        free(frame.data);
    }
    return 0;
}
