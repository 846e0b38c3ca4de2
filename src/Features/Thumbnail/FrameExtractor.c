#include "Features/Thumbnail/FrameExtractor.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/common.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>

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

/* Opens the file through the file protocol alone and the demuxer on it. */
static int open_input(const char* path, AVIOContext** io, AVFormatContext** fmt)
{
    AVDictionary* options = NULL;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int ret = avio_open2(io, path, AVIO_FLAG_READ, NULL, &options);
    av_dict_free(&options);
    if (ret < 0)
        return ret;

    *fmt = avformat_alloc_context();
    if (!*fmt)
        return AVERROR(ENOMEM);
    (*fmt)->pb = *io;
    (*fmt)->io_open = refuse_nested_open;

    av_dict_set(&options, "protocol_whitelist", "file", 0);
    ret = avformat_open_input(fmt, path, NULL, &options);
    av_dict_free(&options);
    return ret; /* on failure the context is freed and *fmt is null */
}

/* The seek target in AV_TIME_BASE units on the file's own clock: the position
   counts from the container's start time (an MPEG-TS often starts at 1.4 s),
   or from the stream's when the container has none. Fails for a time that is
   not finite or beyond the 64-bit range. */
static int seek_target(const AVFormatContext* fmt, const AVStream* stream, double seconds, int64_t* target)
{
    if (!isfinite(seconds))
        return -1;
    const double us = seconds * AV_TIME_BASE;
    if (!(us > (double)INT64_MIN && us < (double)INT64_MAX))
        return -1;
    int64_t t = (int64_t)us;

    int64_t start = fmt->start_time;
    if (start == AV_NOPTS_VALUE && stream->start_time != AV_NOPTS_VALUE)
        start = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
    if (start != AV_NOPTS_VALUE)
        t = av_sat_add64(t, start);
    *target = t;
    return 0;
}

/* Reads packets of the stream until the decoder gives its first frame; at the
   end of input the decoder is drained once. */
static int decode_first_frame(AVFormatContext* fmt, AVCodecContext* codec, int stream_index, AVPacket* packet,
                              AVFrame* frame)
{
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index != stream_index) {
            av_packet_unref(packet);
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (sent >= 0 && avcodec_receive_frame(codec, frame) == 0)
            return 0;
    }
    avcodec_send_packet(codec, NULL);
    return avcodec_receive_frame(codec, frame);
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
    tavrel_frame result = {NULL, 0, 0};
    AVIOContext* io = NULL;
    AVFormatContext* fmt = NULL;
    AVCodecContext* codec = NULL;
    struct SwsContext* sws = NULL;
    AVPacket* packet = NULL;
    AVFrame* frame = NULL;
    AVFrame* rgba = NULL;
    uint8_t* buffer = NULL;

    if (!path || open_input(path, &io, &fmt) < 0)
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

    int64_t target = 0;
    if (seek_target(fmt, stream, seconds, &target) < 0)
        goto done;
    /* A failed seek is no failure: decoding then starts where probing left off. */
    av_seek_frame(fmt, -1, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet || decode_first_frame(fmt, codec, stream_index, packet, frame) != 0)
        goto done;

    const int32_t src_w = frame->width;
    const int32_t src_h = frame->height;
    int32_t dst_w = src_w;
    int32_t dst_h = src_h;
    if (max_width >= 1 && src_w > max_width) {
        dst_w = max_width;
        dst_h = scaled_height(src_w, src_h, max_width);
    }

    sws = sws_getContext(src_w, src_h, (enum AVPixelFormat)frame->format, dst_w, dst_h, AV_PIX_FMT_RGBA,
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
    sws_scale(sws, (const uint8_t* const*)frame->data, frame->linesize, 0, src_h, rgba->data, rgba->linesize);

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
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    /* The file was opened by us, so the demuxer leaves closing it to us. */
    avio_closep(&io);
    return result;
}
