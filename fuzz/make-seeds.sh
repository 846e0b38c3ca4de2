#!/usr/bin/env bash
# Makes small fuzzing seeds from the test media: the first half second of the
# test video, shrunk, in several containers and codecs, and the heads of the
# fixtures. Usage: make-seeds.sh FIXTURES OUTDIR
set -euo pipefail
fixtures=${1:?usage: make-seeds.sh FIXTURES OUTDIR}
out=${2:?usage: make-seeds.sh FIXTURES OUTDIR}
mkdir -p "$out"
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y -t 0.5 -i "$fixtures/video.mp4" -vf scale=64:36 -r 10)
seed() { # seed NAME ARGS...: one seed unless it exists; a codec missing here is skipped
  local name=$1; shift
  [ -s "$out/$name" ] || "${ff[@]}" "$@" "$out/$name" || rm -f "$out/$name"
}
seed h264.mp4 -c:v libx264 -preset ultrafast -an
seed h264-aac.mp4 -c:v libx264 -preset ultrafast -c:a aac -b:a 16k -ac 1
seed h264.ts -c:v libx264 -preset ultrafast -an -f mpegts
seed h264-bframes.mkv -c:v libx264 -preset medium -bf 2 -an
seed mpeg4.avi -c:v mpeg4 -an
seed mpeg2.mpg -c:v mpeg2video -an -f mpeg
seed flv1.flv -c:v flv1 -an
seed mjpeg.mov -c:v mjpeg -an
seed vp8.webm -c:v libvpx -an
seed vp9.webm -c:v libvpx-vp9 -deadline realtime -an
seed theora.ogv -c:v libtheora -an
seed png.mkv -c:v png -frames:v 1 -an
seed gif.gif -frames:v 2 -an
for f in video.mp4 video.ts multitrack.mkv audio-only.m4a; do
  [ -s "$out/head-$f" ] || head -c 16384 "$fixtures/$f" > "$out/head-$f"
done
printf '#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nh264.ts\n#EXT-X-ENDLIST\n' > "$out/playlist.mp4"
