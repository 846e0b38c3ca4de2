/*
 * Gives the strings libmpv's client API takes as constants, so a misspelled constant stops the
 * build, where a misspelled literal would only fail when mpv rejects it at run time. The compiler
 * does not check the strings themselves against mpv. They are null-terminated literals that live
 * as long as the program, so the pointers can go straight to mpv's C functions.
 */
#pragma once

// Every mpv option, property and command the program uses, named once.
namespace mpvnames {

// Options
inline constexpr const char* kOptVo = "vo";
// Takes effect only when set before mpv_initialize(), which is when mpv reads its configuration
// files.
inline constexpr const char* kOptConfig = "config";
inline constexpr const char* kOptInputDefaultBindings = "input-default-bindings";
inline constexpr const char* kOptInputVoKeyboard = "input-vo-keyboard";
inline constexpr const char* kOptHwdec = "hwdec";
inline constexpr const char* kOptOsdLevel = "osd-level";
// With this on, mpv pauses at the end of the last file instead of unloading it, so the end shows
// in eof-reached.
inline constexpr const char* kOptKeepOpen = "keep-open";
inline constexpr const char* kOptYtdl = "ytdl";
inline constexpr const char* kOptLoadScripts = "load-scripts";
inline constexpr const char* kOptLoadStatsOverlay = "load-stats-overlay";
inline constexpr const char* kOptLoadOsdConsole = "load-osd-console";
inline constexpr const char* kOptLoadAutoProfiles = "load-auto-profiles";
inline constexpr const char* kOptIdle = "idle";
inline constexpr const char* kOptInputMediaKeys = "input-media-keys";
inline constexpr const char* kOptToneMapping = "tone-mapping";
inline constexpr const char* kOptHdrComputePeak = "hdr-compute-peak";
inline constexpr const char* kOptTargetColorspaceHint = "target-colorspace-hint";
inline constexpr const char* kOptSubAuto = "sub-auto";
inline constexpr const char* kOptHrSeek = "hr-seek";
inline constexpr const char* kOptHrSeekFramedrop = "hr-seek-framedrop";
inline constexpr const char* kOptAccessReferences = "access-references";
inline constexpr const char* kOptZimgScaler = "zimg-scaler";
inline constexpr const char* kOptAo = "ao";

// Properties
inline constexpr const char* kPause = "pause";
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kEofReached = "eof-reached";
inline constexpr const char* kVideoParamsPrimaries = "video-params/primaries";
inline constexpr const char* kVideoParamsGamma = "video-params/gamma";
inline constexpr const char* kTrackListCount = "track-list/count";
// Only the start of a name: a track's index and a field follow, as in "track-list/0/id". Indexes
// run from 0 to one below the count.
inline constexpr const char* kTrackListPrefix = "track-list/";
// Track ids count from 1 within each type, so audio 1 and subtitle 1 can both exist. With no track
// selected, aid and sid are "no", which does not read as an integer.
inline constexpr const char* kAid = "aid";
inline constexpr const char* kSid = "sid";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kMute = "mute";
inline constexpr const char* kSpeed = "speed";
inline constexpr const char* kAudioDelay = "audio-delay";
inline constexpr const char* kVideoRotate = "video-rotate";
inline constexpr const char* kCurrentVideoDemuxRotation = "current-tracks/video/demux-rotation";
// Like contrast and saturation, runs from -100 to 100 with 0 as neutral.
inline constexpr const char* kBrightness = "brightness";
inline constexpr const char* kContrast = "contrast";
inline constexpr const char* kSaturation = "saturation";
inline constexpr const char* kVf = "vf";
inline constexpr const char* kDeband = "deband";
inline constexpr const char* kDebandThreshold = "deband-threshold";
inline constexpr const char* kFilename = "filename";
inline constexpr const char* kFileSize = "file-size";
inline constexpr const char* kFileFormat = "file-format";
inline constexpr const char* kVideoCodec = "video-codec";
inline constexpr const char* kWidth = "width";
inline constexpr const char* kHeight = "height";
inline constexpr const char* kContainerFps = "container-fps";
inline constexpr const char* kVideoBitrate = "video-bitrate";
inline constexpr const char* kVideoParamsPixelformat = "video-params/pixelformat";
inline constexpr const char* kAudioCodec = "audio-codec";
inline constexpr const char* kAudioParamsChannelCount = "audio-params/channel-count";
inline constexpr const char* kAudioParamsSamplerate = "audio-params/samplerate";
inline constexpr const char* kAudioBitrate = "audio-bitrate";
// The size the container states, which can differ from that of the decoded picture.
inline constexpr const char* kCurrentVideoDemuxWidth = "current-tracks/video/demux-w";
inline constexpr const char* kCurrentVideoDemuxHeight = "current-tracks/video/demux-h";
inline constexpr const char* kCurrentAudioDemuxSamplerate = "current-tracks/audio/demux-samplerate";
inline constexpr const char* kCurrentAudioDemuxChannelCount = "current-tracks/audio/demux-channel-count";
// The entry's id, not its position: mpv's start and end events carry the same number, which lets a
// load be matched to its events.
inline constexpr const char* kPlaylistFirstId = "playlist/0/id";
inline constexpr const char* kVoConfigured = "vo-configured";

// Commands
inline constexpr const char* kCmdLoadfile = "loadfile";
inline constexpr const char* kCmdSeek = "seek";
inline constexpr const char* kCmdScreenshotToFile = "screenshot-to-file";
inline constexpr const char* kCmdFrameStep = "frame-step";
// Costs more than a forward step, since mpv has to seek precisely to the earlier frame.
inline constexpr const char* kCmdFrameBackStep = "frame-back-step";
inline constexpr const char* kCmdSubAdd = "sub-add";
inline constexpr const char* kCmdSubRemove = "sub-remove";
inline constexpr const char* kCmdStop = "stop";

// Command arguments
inline constexpr const char* kArgAbsolute = "absolute";
inline constexpr const char* kArgRelative = "relative";
// Decodes up to the requested time, where "keyframes" settles for a keyframe: a seek to 12.3 s may
// land at 10 s, but sooner.
inline constexpr const char* kArgExact = "exact";
inline constexpr const char* kArgKeyframes = "keyframes";
inline constexpr const char* kArgVideo = "video";
inline constexpr const char* kArgSelect = "select";

} // namespace mpvnames
