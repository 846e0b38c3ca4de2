#!/usr/bin/env python3
"""Measures TavrelPlayer, the peer players installed from Debian (Celluloid,
VLC) and the mpv command line the same way, from outside, on one X display of
1920x1080 (run it under Xvfb), alternating them run by run, and prints a table
of each figure as ours / best peer / ratio and ours / mpv / ratio.

- first video pixel: process start until a strongly coloured pixel of the
  1080p clip is on screen (meters/first-pixel; the window's own black, grey
  and controls do not count);
- playing: CPU share of one core over 10 s of a 1080p30 clip, the peak
  resident memory, and how long the process takes to exit after its window is
  closed as by a window manager (meters/cpu-window.py, meters/close-window);
- idle (no file) and paused (held at the last frame once the clip ended, mpv
  with --keep-open=yes as the player keeps files open) CPU share, from the
  threads' scheduler run times, which resolve far below a clock tick;
- exact seek to the frame decoded while paused, the engine against bare
  libmpv, from bench_OpenSeek.

Every program draws the video at the same size, 960x540, as filling pixels
costs CPU on a software rasterizer: ours and mpv fill a 960x540 window (mpv
centres its window, and the player is given that frame in its settings); the
peers' controls take room of their own, so they are told to scale the video to
that size and size their windows around it (Celluloid through mpv's
window-scale, VLC's zoom). Before measuring, the drawn area of each program is
read off the screen and printed (meters/video-area); a program drawing at
another size stops the run.

Each run has private config, data, state and runtime folders; each side keeps
one private home and cache for the whole run (warmed by one untimed start), as
a user's caches are warm from the second start on. VLC refuses to run as root:
when the benchmark runs as root, VLC runs as nobody, with its folders and the
display's authority handed to that user.
"""

import argparse
import contextlib
import os
import pwd
import shutil
import statistics
import subprocess
import sys
import tempfile

SCREEN_W, SCREEN_H = 1920, 1080
WINDOW_W, WINDOW_H = 960, 540
MPV_ARGS = ['--no-config', '--vo=gpu', '--gpu-sw', f'--geometry={WINDOW_W}x{WINDOW_H}']
# The width of every clip the runs play: the peers scale it to WINDOW_W.
CLIP_WIDTHS = {'720': 1280, '1080': 1920, '2160': 3840}

PLAY_WARM_S, PLAY_MEASURE_S = 3, 10
IDLE_WARM_S, PAUSED_WARM_S, QUIET_MEASURE_S = 3, 5, 5


class Side:
    """One program under test: its command lines and its private folders."""

    def __init__(self, name, program, work, mode_options=None, scale_options=None, user=None):
        self.name = name
        self.program = program
        self.mode_options = mode_options or {}
        # The options that scale a clip of a width to WINDOW_W, for the peers.
        self.scale_options = scale_options or (lambda scale: [])
        # The account it runs as, when not ours: (uid, gid).
        self.user = user
        self.home = os.path.join(work, name + '-home')
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(os.path.join(self.home, 'cache'))
        self.work = work
        self.hand_over(self.home)

    def command(self, mode, *files, width=1920):
        options = self.mode_options.get(mode, [])
        if files:
            options = self.scale_options(WINDOW_W / width) + options
        prefix = []
        if self.user:
            prefix = ['setpriv', f'--reuid={self.user[0]}', f'--regid={self.user[1]}', '--clear-groups', '--']
        return prefix + self.program + options + list(files)

    def hand_over(self, folder):
        if not self.user:
            return
        for parent, folders, files in os.walk(folder):
            for name in [parent] + [os.path.join(parent, f) for f in folders + files]:
                os.chown(name, *self.user)

    @contextlib.contextmanager
    def environment(self):
        """The environment of one run: fresh folders, removed after it."""
        run = tempfile.mkdtemp(prefix=f'{self.name}-run-', dir=self.work)
        try:
            env = dict(os.environ)
            env['HOME'] = self.home
            env['XDG_CACHE_HOME'] = os.path.join(self.home, 'cache')
            for variable, folder in (('XDG_CONFIG_HOME', 'config'), ('XDG_DATA_HOME', 'data'),
                                     ('XDG_STATE_HOME', 'state'), ('XDG_RUNTIME_DIR', 'runtime')):
                path = os.path.join(run, folder)
                os.makedirs(path, mode=0o700)
                env[variable] = path
            self.prepare(env['XDG_CONFIG_HOME'])
            if self.user and os.environ.get('XAUTHORITY'):
                env['XAUTHORITY'] = os.path.join(run, 'Xauthority')
                shutil.copyfile(os.environ['XAUTHORITY'], env['XAUTHORITY'])
            self.hand_over(run)
            yield env
        finally:
            shutil.rmtree(run, ignore_errors=True)

    def prepare(self, config_home):
        pass


class Player(Side):
    def prepare(self, config_home):
        # The frame mpv gives itself: centred on the screen.
        folder = os.path.join(config_home, 'TavrelPlayer')
        os.makedirs(folder)
        x, y = (SCREEN_W - WINDOW_W) // 2, (SCREEN_H - WINDOW_H) // 2
        with open(os.path.join(folder, 'TavrelPlayer.ini'), 'w') as f:
            f.write(f'[TavrelPlayer.WindowFrame]\nx={x}\ny={y}\nw={WINDOW_W}\nh={WINDOW_H}\n')


class Celluloid(Side):
    """Its options are mpv's, given to it as one argument."""

    def command(self, mode, *files, width=1920):
        words = self.mode_options.get(mode, []) + (self.scale_options(WINDOW_W / width) if files else [])
        return self.program + ([f'--mpv-options={" ".join(words)}'] if words else []) + list(files)


def fields(line):
    """'key value key value ...' as a dictionary of text values."""
    words = line.split()
    return dict(zip(words[0::2], words[1::2]))


def run_meter(meter, side, command):
    """The meter's last line of output, and the tail of what the program wrote to stderr."""
    with side.environment() as env:
        done = subprocess.run(meter + command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0 or not done.stdout.strip():
        raise RuntimeError(f'{" ".join(command)} failed ({done.returncode}): {done.stderr.strip()}')
    return done.stdout.strip().splitlines()[-1], '\n'.join(done.stderr.strip().splitlines()[-15:])


def first_pixel(meters, side, clip):
    line, errors = run_meter([os.path.join(meters, 'first-pixel'), '-k'], side, side.command('play', clip, width=1920))
    ms = float(fields(line)['first_frame_ms'])
    if ms < 0:
        raise RuntimeError(f'{side.name} showed no video pixel: {line}\n{errors}')
    return ms


def cpu_window(meters, side, warm, measure, end, mode, *files, width=1920):
    line, _ = run_meter([sys.executable, os.path.join(meters, 'cpu-window.py'), side.name, str(warm), str(measure), end],
                        side, side.command(mode, *files, width=width))
    values = fields(line[len(side.name) + 1:])
    if 'cpu_pct' not in values:
        raise RuntimeError(line)
    return {k: float(values[k]) for k in ('cpu_pct', 'sched_pct', 'hwm_mb', 'rss_mb', 'csw_per_s', 'end_ms')}


def drawn_area(meters, side, clip, width):
    """Where the side draws the clip's video on screen: (x, y, w, h)."""
    line, errors = run_meter([os.path.join(meters, 'video-area'), '1500'], side, side.command('play', clip, width=width))
    v = fields(line)
    return tuple(int(v[k]) for k in ('x', 'y', 'w', 'h'))


def alternate(label, repeats, sides, measure, show):
    """Runs `measure(side)` for each side in turn, `repeats` times; prints each result."""
    results = {side.name: [] for side in sides}
    for i in range(repeats):
        for side in sides:
            value = measure(side)
            results[side.name].append(value)
            print(f'  {label} {i + 1}/{repeats} {side.name:5} {show(value)}', flush=True)
    return results


def median_of(results, key=None):
    return {name: statistics.median(v if key is None else [r[key] for r in v]) for name, v in results.items()}


def load_average():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def peers(work):
    """The peer players installed here, as sides, with the options that scale their video."""
    found = []
    if shutil.which('celluloid'):
        # It sizes its window to the scaled video.
        found.append(Celluloid('celluloid', ['celluloid'], work, {'paused': ['--keep-open=yes']},
                               lambda scale: [f'--window-scale={scale:g}']))
    if shutil.which('vlc'):
        nobody = pwd.getpwnam('nobody')
        user = (nobody.pw_uid, nobody.pw_gid) if os.geteuid() == 0 else None
        # Without the first start's question about network access; it sizes its window to the zoomed video.
        found.append(Side('vlc', ['vlc', '--no-qt-privacy-ask'], work,
                          {'paused': ['--play-and-pause']}, lambda scale: [f'--zoom={scale:g}'], user))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--player', required=True)
    parser.add_argument('--meters', required=True, help='folder of the built meters')
    parser.add_argument('--work', required=True, help='folder for the private homes and runs')
    parser.add_argument('--clip', required=True, help='1080p clip for the first pixel and the paused state')
    parser.add_argument('--play-clip', required=True, action='append',
                        help='SIZE=PATH: a 30 fps clip of 720, 1080 or 2160 lines, longer than the playing window')
    parser.add_argument('--seek-bench', required=True, help='the bench_OpenSeek program')
    parser.add_argument('--repeats', type=int, default=5, help='first-pixel runs of each side')
    parser.add_argument('--play-repeats', type=int, default=3)
    parser.add_argument('--quiet-repeats', type=int, default=2, help='idle and paused runs of each side')
    parser.add_argument('--no-peers', action='store_true', help='ours and mpv only')
    a = parser.parse_args()
    play_clips = []
    for entry in a.play_clip:
        size, _, path = entry.partition('=')
        if size not in CLIP_WIDTHS or not path:
            raise RuntimeError(f'--play-clip {entry}: expected SIZE=PATH with SIZE one of {", ".join(CLIP_WIDTHS)}')
        play_clips.append((size, os.path.abspath(path)))
    # The programs run with their XDG folders under the work folder: those must be absolute.
    for name in ('player', 'meters', 'work', 'clip', 'seek_bench'):
        setattr(a, name, os.path.abspath(getattr(a, name)))

    os.makedirs(a.work, exist_ok=True)
    # Another account's runs (VLC's, as nobody) live under it: it must be able to reach them.
    os.chmod(a.work, 0o755)
    ours = Player('ours', [a.player], a.work)
    # The player keeps files open at their end and shows its window without one.
    mpv = Side('mpv', ['mpv'] + MPV_ARGS, a.work,
               {'idle': ['--idle=yes', '--force-window=yes'], 'paused': ['--keep-open=yes']})
    others = [] if a.no_peers else peers(a.work)
    sides = [ours] + others + [mpv]
    print(f'load average at the start: {load_average()} on {os.cpu_count()} cores; '
          f'sides: {", ".join(side.name for side in sides)}', flush=True)

    # Untimed: fills each side's shader caches and the page cache.
    for side in sides:
        first_pixel(a.meters, side, a.clip)

    # Every side draws each clip at the same size, or the comparison is void.
    # Celluloid now and then starts at another scale and keeps it for that
    # run: a side gets three tries, and fails the run only when none of them
    # draws at the size.
    for size, clip in play_clips:
        for side in sides:
            for attempt in range(3):
                x, y, w, h = drawn_area(a.meters, side, clip, CLIP_WIDTHS[size])
                print(f'  drawn video area {size}p {side.name:9} {w}x{h} at {x},{y}', flush=True)
                if abs(w - WINDOW_W) <= 4 and abs(h - WINDOW_H) <= 4:
                    break
            else:
                raise RuntimeError(f'{side.name} draws the {size}p video at {w}x{h}, not {WINDOW_W}x{WINDOW_H}')

    ms = lambda v: f'{v:.1f} ms'
    pixel = alternate('first pixel', a.repeats, sides, lambda s: first_pixel(a.meters, s, a.clip), ms)
    play = {}
    for size, clip in play_clips:
        play[size] = alternate(
            f'playing {size}p', a.play_repeats, sides,
            lambda s: cpu_window(a.meters, s, PLAY_WARM_S, PLAY_MEASURE_S, 'close', 'play', clip,
                                 width=CLIP_WIDTHS[size]),
            lambda v: f'cpu {v["cpu_pct"]:.1f} % peak rss {v["hwm_mb"]:.1f} MB '
                      f'switches {v["csw_per_s"]:.0f}/s close to exit {v["end_ms"]:.1f} ms')
    quiet = lambda v: f'cpu {v["sched_pct"]:.2f} % rss {v["rss_mb"]:.1f} MB'
    idle = alternate('idle', a.quiet_repeats, sides,
                     lambda s: cpu_window(a.meters, s, IDLE_WARM_S, QUIET_MEASURE_S, 'term', 'idle'), quiet)
    paused = alternate('paused', a.quiet_repeats, sides,
                       lambda s: cpu_window(a.meters, s, PAUSED_WARM_S, QUIET_MEASURE_S, 'term', 'paused', a.clip),
                       quiet)

    # It makes its own private folders and alternates its two sides itself.
    seek_out = subprocess.run([a.seek_bench], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    print('\n'.join('  ' + line for line in seek_out.stdout.splitlines() if not line.startswith('[')), flush=True)
    seek_lines = [line for line in seek_out.stdout.splitlines() if line.startswith('open_ms ')]
    if seek_out.returncode != 0 or not seek_lines:
        raise RuntimeError('bench_OpenSeek failed')
    seek = [float(w) for w in seek_lines[-1].split()[4:6]]

    peer_names = [side.name for side in others]

    def figures(results, key=None):
        """Ours, the best peer's (name, value), mpv's: lower is better for every figure."""
        m = median_of(results, key)
        best = min(((name, m[name]) for name in peer_names), key=lambda nv: nv[1], default=None)
        return m['ours'], best, m['mpv']

    def cell(value, unit, digits=1):
        return f'{value:.{digits}f} {unit}'

    def ratio(our, their, quiet=False):
        if quiet:
            return f'{our / their:.2f}' if their >= 0.05 else '—'
        return f'{our / their:.2f}' if their > 0 else '∞'

    def met(ok):
        return 'yes' if ok else 'no'

    def row(figure, results, key, unit, peer_goal, mpv_goal, digits=1):
        our, best, theirs = figures(results, key)
        peer = [f'{cell(best[1], unit, digits)} ({best[0]})', ratio(our, best[1]),
                f'≤ {peer_goal:.2f}' if peer_goal else '', met(our <= best[1] * peer_goal) if peer_goal else ''] \
            if best else ['', '', '', '']
        mine = [cell(theirs, unit, digits), ratio(our, theirs),
                f'≤ {mpv_goal:.2f}' if mpv_goal else '', met(our <= theirs * mpv_goal) if mpv_goal else '']
        return [figure, cell(our, unit, digits)] + peer + mine

    def quiet_row(figure, results):
        our, best, theirs = figures(results, 'sched_pct')
        peer = [f'{best[1]:.2f} % ({best[0]})', ratio(our, best[1], True), 'stays 0', met(our < 0.05)] \
            if best else ['', '', '', '']
        return [figure, f'{our:.2f} %'] + peer + [f'{theirs:.2f} %', ratio(our, theirs, True), 'stays 0', met(our < 0.05)]

    rows = [['figure', 'ours', 'best peer', 'ratio', 'goal', 'met', 'mpv', 'ratio', 'goal', 'met'],
            row('process start → first video pixel on screen, 1080p', pixel, None, 'ms', 1.0, 0.85)]
    for size, _ in play_clips:
        rows.append(row(f'CPU while playing {size}p30, {PLAY_MEASURE_S} s (% of a core)', play[size], 'cpu_pct', '%',
                        1.0, 1.15))
    main_size = '1080' if '1080' in play else play_clips[0][0]
    rows += [
        row(f'window close → exit, while playing {main_size}p', play[main_size], 'end_ms', 'ms', 1.0, 1.2),
        row(f'peak RSS while playing {main_size}p', play[main_size], 'hwm_mb', 'MB', 1.0, 1.2),
        row('memory idle, nothing open', idle, 'rss_mb', 'MB', None, 1.0),
        quiet_row('idle CPU, no file', idle),
        quiet_row('paused CPU, held at the last frame', paused),
    ]
    seek_row = ['exact seek → frame decoded, paused', f'{seek[0]:.1f} ms', '', '', '', '',
                f'{seek[1]:.1f} ms (bare libmpv)', f'{seek[0] / seek[1]:.2f}', '≤ 1.05', met(seek[0] <= seek[1] * 1.05)]
    rows.append(seek_row)
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    print()
    print(f'medians: first pixel of {a.repeats} runs a side, playing of {a.play_repeats}, '
          f'idle and paused of {a.quiet_repeats}; every video drawn at {WINDOW_W}x{WINDOW_H}; '
          f'load average at the end: {load_average()}')
    for i, r in enumerate(rows):
        print('| ' + ' | '.join(c.ljust(w) for c, w in zip(r, widths)) + ' |')
        if i == 0:
            print('|' + '|'.join('-' * (w + 2) for w in widths) + '|')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except RuntimeError as error:
        print(f'side_by_side: {error}', file=sys.stderr)
        sys.exit(1)
