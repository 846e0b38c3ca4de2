/* O_CLOEXEC and the other POSIX.1-2008 names, whatever the C mode. */
#define _POSIX_C_SOURCE 200809L

#include "Features/Thumbnail/FrameExtractor.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/common.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>

/* The demuxers of the containers the player plays, each reading the one file
   it is given: MP4/MOV/3GP, Matroska/WebM, AVI, MPEG-TS, FLV, Ogg, ASF/WMV,
   MPEG program streams, and a few more that play as movies (RealMedia, MXF,
   NUT, DV, Y4M, IVF, raw elementary video). Manifests and playlists (HLS,
   DASH, concat, image sequences) name other files and are left out, so a
   file that is really one of them gives no frame. */
static const char kDemuxers[] = "mov,matroska,webm,avi,mpegts,flv,ogg,asf,mpeg,mpegvideo,rm,mxf,nut,dv,"
                                "yuv4mpegpipe,ivf,h264,hevc,m4v";

enum {
    kIOBufferSize = 32768,
    /* The seek goes back at most 2^23 s (97 days) before it starts from the
       file's beginning, for a file whose start time is not known. */
    kMaxSeekAttempts = 24
};

/* The one file being read, and what is asked whether to stop. */
typedef struct input {
    int fd;
    tavrel_interrupt_fn interrupted;
    void* opaque;
} input;

static int is_interrupted(const input* in)
{
    return in->interrupted && in->interrupted(in->opaque);
}

static int interrupt_callback(void* opaque)
{
    return is_interrupted(opaque);
}

static int read_file(void* opaque, uint8_t* buf, int size)
{
    const input* in = opaque;
    if (is_interrupted(in))
        return AVERROR_EXIT;
    ssize_t n;
    do
        n = read(in->fd, buf, (size_t)size);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    return n == 0 ? AVERROR_EOF : (int)n;
}

static int64_t seek_file(void* opaque, int64_t offset, int whence)
{
    const input* in = opaque;
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(in->fd, &st) == 0 ? (int64_t)st.st_size : AVERROR(errno);
    }
    const off_t at = lseek(in->fd, (off_t)offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : (int64_t)at;
}

/* Opens the path as a regular file. Opening does not wait (a FIFO would
   block until it had a writer, a device might never answer), and what was
   opened is checked before anything is read from it. */
static int open_regular_file(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

/* Demuxers open further inputs through this callback: HLS and DASH their
   segments, the mov demuxer its external data references. A local file that
   is really a playlist must not make us read the files or hosts it names, so
   every such open is refused; the file itself was opened beforehand. */
static int refuse_nested_open(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                              AVDictionary** options)
{
    (void)s;
    (void)url;
    (void)flags;
    (void)options;
    *pb = NULL;
    return AVERROR(EPERM);
}

/* Reads the file through its descriptor alone, with a demuxer of the list. */
static int open_input(const char* path, input* in, AVIOContext** io, AVFormatContext** fmt)
{
    in->fd = open_regular_file(path);
    if (in->fd < 0)
        return AVERROR(EINVAL);
    uint8_t* buffer = av_malloc(kIOBufferSize);
    if (!buffer)
        return AVERROR(ENOMEM);
    *io = avio_alloc_context(buffer, kIOBufferSize, 0, in, read_file, NULL, seek_file);
    if (!*io) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }

    *fmt = avformat_alloc_context();
    if (!*fmt)
        return AVERROR(ENOMEM);
    (*fmt)->pb = *io;
    (*fmt)->io_open = refuse_nested_open;
    (*fmt)->interrupt_callback.callback = interrupt_callback;
    (*fmt)->interrupt_callback.opaque = in;

    AVDictionary* options = NULL;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    const int ret = avformat_open_input(fmt, path, NULL, &options);
    av_dict_free(&options);
    return ret; /* on failure the context is freed and *fmt is null */
}

/* Where the video's timeline starts, in the stream's time base: its first
   time stamp (an MPEG-TS often starts at 1.4 s, and its sound may start a
   few milliseconds before its pictures), else the container's start; none
   when neither is known. Time 0 is then the first picture. */
static int64_t timeline_start(const AVFormatContext* fmt, const AVStream* stream)
{
    if (stream->start_time != AV_NOPTS_VALUE)
        return stream->start_time;
    if (fmt->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, stream->time_base);
    return AV_NOPTS_VALUE;
}

/* The wanted time in the stream's time base on the file's clock. The
   seconds are rounded to the microsecond (so that 2.3 s is the frame of
   2.3 s, not the one before) and counted in whole ticks, rounded down.
   Fails for a time that is not finite or beyond the 64-bit range. */
static int seek_target(double seconds, const AVStream* stream, int64_t start, int64_t* target)
{
    if (!isfinite(seconds))
        return -1;
    const double us = round(seconds * AV_TIME_BASE);
    if (!(us > (double)INT64_MIN && us < (double)INT64_MAX))
        return -1;
    int64_t t = av_rescale_q_rnd((int64_t)us, AV_TIME_BASE_Q, stream->time_base, AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX);
    if (start != AV_NOPTS_VALUE)
        t = av_sat_add64(t, start);
    *target = t;
    return 0;
}

typedef struct search {
    AVFormatContext* fmt;
    AVCodecContext* codec;
    int stream_index;
    AVPacket* packet;
    AVFrame* frame;
    AVFrame* held; /* the latest key frame at or before the target so far */
    int holding;
    const input* in;
} search;

enum outcome {
    FOUND,    /* `held` is the frame */
    TOO_LATE, /* the decode began after the target: start earlier */
    NONE      /* no frame, or interrupted */
};

enum take {
    GO_ON,      /* decode on */
    TOOK_KEY,   /* a key frame at or before the target is held now */
    DONE        /* the search is over or must start earlier: see the outcome */
};

/* Takes one decoded frame. Frames come in presentation order. The first
   one after the seek is held (it is normally a key frame); after it only a
   later key frame at or before the target replaces it; the first frame past
   the target, or one whose time is not known, ends the search. */
static enum take take_frame(search* s, int64_t target, int from_start, enum outcome* outcome)
{
    const int64_t t = s->frame->best_effort_timestamp;
    const int later = t != AV_NOPTS_VALUE && t > target;
    if (s->holding && (later || t == AV_NOPTS_VALUE)) {
        av_frame_unref(s->frame);
        *outcome = FOUND;
        return DONE;
    }
    if (later && !from_start) {
        av_frame_unref(s->frame);
        *outcome = TOO_LATE;
        return DONE;
    }
    if (s->holding && !s->frame->key_frame) {
        av_frame_unref(s->frame);
        return GO_ON;
    }
    /* A key frame at or before the target, or the file's first frame for a
       time before it. */
    av_frame_unref(s->held);
    av_frame_move_ref(s->held, s->frame);
    s->holding = 1;
    if (later) {
        *outcome = FOUND;
        return DONE;
    }
    return TOOK_KEY;
}

/* Decodes from the current read position to the last key frame at or before
   `target` (in the stream's time base). Once a frame is held, only key
   packets are decoded (each with the packets after it until its frame comes
   out), and a key packet stamped past the target, the next frame past it or
   the end of input ends the search. At the end of input the decoder is
   drained. */
static enum outcome decode_to(search* s, int64_t target, int from_start)
{
    enum outcome outcome = NONE;
    int awaiting = 0; /* a key packet went to the decoder and its frame has not come out */
    av_frame_unref(s->held);
    s->holding = 0;
    while (!is_interrupted(s->in) && av_read_frame(s->fmt, s->packet) >= 0) {
        if (s->packet->stream_index != s->stream_index) {
            av_packet_unref(s->packet);
            continue;
        }
        if (s->holding && !awaiting) {
            /* Only a later key frame can take the place of the one held. */
            const int key = s->packet->flags & AV_PKT_FLAG_KEY;
            const int64_t pts = s->packet->pts;
            if (!key || (pts != AV_NOPTS_VALUE && pts > target)) {
                av_packet_unref(s->packet);
                if (!key)
                    continue;
                return FOUND;
            }
            awaiting = 1;
        }
        /* A packet the decoder refuses is skipped, not an error. */
        const int sent = avcodec_send_packet(s->codec, s->packet);
        av_packet_unref(s->packet);
        if (sent < 0)
            continue;
        while (avcodec_receive_frame(s->codec, s->frame) == 0) {
            const enum take took = take_frame(s, target, from_start, &outcome);
            if (took == DONE)
                return outcome;
            if (took == TOOK_KEY)
                awaiting = 0;
        }
    }
    if (is_interrupted(s->in))
        return NONE;
    avcodec_send_packet(s->codec, NULL);
    while (avcodec_receive_frame(s->codec, s->frame) == 0) {
        if (take_frame(s, target, from_start, &outcome) == DONE)
            return outcome;
    }
    if (s->holding)
        return FOUND;
    /* Nothing decodable after where the seek landed. */
    return from_start ? NONE : TOO_LATE;
}

/* Goes to the key frame at or before `at` (AV_TIME_BASE units), or to the
   beginning of the file; negative when neither seek works. */
static int seek_to(search* s, int64_t at, int to_beginning, int64_t start)
{
    if (to_beginning) {
        /* A second before the first time stamp: a container without an
           index lands on its first packet, not just after it. */
        if (start != AV_NOPTS_VALUE && av_seek_frame(s->fmt, -1, av_sat_sub64(start, AV_TIME_BASE),
                                                     AVSEEK_FLAG_BACKWARD) >= 0)
            return 0;
        return av_seek_frame(s->fmt, s->stream_index, 0, AVSEEK_FLAG_BYTE);
    }
    return av_seek_frame(s->fmt, -1, at, AVSEEK_FLAG_BACKWARD);
}

/* The frame at `target` (in the stream's time base, on the file's clock):
   the last key frame at or before it, or the first frame of the file for a
   time before it. The seek goes back to the key frame at or before the
   target and the decode goes forward from there to the last such key frame.
   Where a container has no index (MPEG-TS, program streams) the seek lands
   on any packet near the target, and the decoder's first picture is then the
   next key frame, after the target or past the last one; the seek then goes
   back further, one second, two, four..., until the decode begins at or
   before the target. */
static enum outcome find_frame(search* s, int64_t target, int64_t start_in_stream)
{
    AVStream* stream = s->fmt->streams[s->stream_index];
    /* The seeks read AV_TIME_BASE units; rounded up, so that a key frame
       on the target itself is not passed over for the one before. */
    const int64_t target_us = av_rescale_q_rnd(target, stream->time_base, AV_TIME_BASE_Q,
                                               AV_ROUND_UP | AV_ROUND_PASS_MINMAX);
    const int64_t start = start_in_stream == AV_NOPTS_VALUE
                              ? AV_NOPTS_VALUE
                              : av_rescale_q_rnd(start_in_stream, stream->time_base, AV_TIME_BASE_Q,
                                                 AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX);

    int64_t back = 0;
    for (int attempt = 0;; ++attempt) {
        const int64_t at = av_sat_sub64(target_us, back);
        int from_start = attempt >= kMaxSeekAttempts || (start != AV_NOPTS_VALUE && at <= start);
        if (seek_to(s, at, from_start, start) < 0) {
            /* A file that cannot seek is decoded from where probing left
               it, its beginning, the first time; later there is no going back. */
            if (attempt > 0)
                return NONE;
            from_start = 1;
        }
        avcodec_flush_buffers(s->codec);
        const enum outcome outcome = decode_to(s, target, from_start);
        if (outcome != TOO_LATE)
            return outcome;
        back = back ? av_sat_add64(back, back) : AV_TIME_BASE;
    }
}

/* The output height for a source wider than the cap: proportional, truncated,
   then raised to an even number. Computed in 64 bits, as srcH * maxWidth can
   pass the 32-bit range; the result is at most srcH + 1. */
static int32_t scaled_height(int32_t src_w, int32_t src_h, int32_t max_width)
{
    const int64_t h = (int64_t)src_h * max_width / src_w + 1;
    return (int32_t)(h & ~(int64_t)1);
}

tavrel_frame tavrel_extract_frame(const char* path, int32_t max_width, double seconds)
{
    return tavrel_extract_frame_interruptible(path, max_width, seconds, NULL, NULL);
}

tavrel_frame tavrel_extract_frame_interruptible(const char* path, int32_t max_width, double seconds,
                                                tavrel_interrupt_fn interrupted, void* opaque)
{
    tavrel_frame result = {NULL, 0, 0};
    input in = {-1, interrupted, opaque};
    AVIOContext* io = NULL;
    AVFormatContext* fmt = NULL;
    AVCodecContext* codec = NULL;
    struct SwsContext* sws = NULL;
    AVPacket* packet = NULL;
    AVFrame* frame = NULL;
    AVFrame* held = NULL;
    AVFrame* rgba = NULL;
    uint8_t* buffer = NULL;

    if (!path || is_interrupted(&in) || open_input(path, &in, &io, &fmt) < 0)
        goto done;
    if (avformat_find_stream_info(fmt, NULL) < 0)
        goto done;

    const int stream_index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, NULL, 0);
    if (stream_index < 0)
        goto done;
    const AVStream* stream = fmt->streams[stream_index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        goto done;
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 || avcodec_open2(codec, decoder, NULL) < 0)
        goto done;

    const int64_t start = timeline_start(fmt, stream);
    int64_t target = 0;
    if (seek_target(seconds, stream, start, &target) < 0)
        goto done;

    frame = av_frame_alloc();
    held = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !held || !packet)
        goto done;
    search s = {fmt, codec, stream_index, packet, frame, held, 0, &in};
    if (find_frame(&s, target, start) != FOUND || is_interrupted(&in))
        goto done;

    const int32_t src_w = held->width;
    const int32_t src_h = held->height;
    int32_t dst_w = src_w;
    int32_t dst_h = src_h;
    if (max_width >= 1 && src_w > max_width) {
        dst_w = max_width;
        dst_h = scaled_height(src_w, src_h, max_width);
    }

    sws = sws_getContext(src_w, src_h, (enum AVPixelFormat)held->format, dst_w, dst_h, AV_PIX_FMT_RGBA,
                         SWS_BILINEAR, NULL, NULL, NULL);
    if (!sws)
        goto done;
    rgba = av_frame_alloc();
    if (!rgba)
        goto done;
    const int size = av_image_get_buffer_size(AV_PIX_FMT_RGBA, dst_w, dst_h, 1);
    if (size < 0)
        goto done;
    buffer = av_malloc((size_t)size);
    if (!buffer)
        goto done;
    av_image_fill_arrays(rgba->data, rgba->linesize, buffer, AV_PIX_FMT_RGBA, dst_w, dst_h, 1);
    sws_scale(sws, (const uint8_t* const*)held->data, held->linesize, 0, src_h, rgba->data, rgba->linesize);

    uint8_t* out = malloc((size_t)size);
    if (out) {
        const size_t row = (size_t)dst_w * 4;
        for (int32_t y = 0; y < dst_h; ++y)
            memcpy(out + (size_t)y * row, rgba->data[0] + (ptrdiff_t)y * rgba->linesize[0], row);
    }
    result.data = out;
    result.width = dst_w;
    result.height = dst_h;

done:
    av_free(buffer);
    av_frame_free(&rgba);
    av_frame_free(&held);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    /* The reading context is ours, so the demuxer leaves freeing it to us. */
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    if (in.fd >= 0)
        close(in.fd);
    return result;
}
