#!/usr/bin/env python3
"""Measures TavrelPlayer and the mpv command line the same way, from outside,
on one X display of 1920x1080 (run it under Xvfb), alternating the two run by
run, and prints a table of both figures and their ratio.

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

Both windows are 960x540 at the same place: mpv centres its window, and the
player is given that frame in its settings. Each run has private config, data,
state and runtime folders; each side keeps one private home and cache for the
whole run (warmed by one untimed start), as a user's caches are warm from the
second start on.
"""

import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SCREEN_W, SCREEN_H = 1920, 1080
WINDOW_W, WINDOW_H = 960, 540
MPV_ARGS = ['--no-config', '--vo=gpu', '--gpu-sw', f'--geometry={WINDOW_W}x{WINDOW_H}']

PLAY_WARM_S, PLAY_MEASURE_S = 3, 10
IDLE_WARM_S, PAUSED_WARM_S, QUIET_MEASURE_S = 3, 5, 5


class Side:
    """One program under test: its command lines and its private folders."""

    def __init__(self, name, program, work, mode_options=None):
        self.name = name
        self.program = program
        self.mode_options = mode_options or {}
        self.home = os.path.join(work, name + '-home')
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(os.path.join(self.home, 'cache'))
        self.work = work

    def command(self, mode, *files):
        return self.program + self.mode_options.get(mode, []) + list(files)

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
    line, errors = run_meter([os.path.join(meters, 'first-pixel'), '-k'], side, side.command('play', clip))
    ms = float(fields(line)['first_frame_ms'])
    if ms < 0:
        raise RuntimeError(f'{side.name} showed no video pixel: {line}\n{errors}')
    return ms


def cpu_window(meters, side, warm, measure, end, mode, *files):
    line, _ = run_meter([sys.executable, os.path.join(meters, 'cpu-window.py'), side.name, str(warm), str(measure), end],
                        side, side.command(mode, *files))
    values = fields(line[len(side.name) + 1:])
    if 'cpu_pct' not in values:
        raise RuntimeError(line)
    return {k: float(values[k]) for k in ('cpu_pct', 'sched_pct', 'hwm_mb', 'csw_per_s', 'end_ms')}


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--player', required=True)
    parser.add_argument('--meters', required=True, help='folder of the built meters')
    parser.add_argument('--work', required=True, help='folder for the private homes and runs')
    parser.add_argument('--clip', required=True, help='1080p clip for the first pixel and the paused state')
    parser.add_argument('--play-clip', required=True, help='1080p30 clip longer than the playing window')
    parser.add_argument('--seek-bench', required=True, help='the bench_OpenSeek program')
    parser.add_argument('--repeats', type=int, default=5, help='first-pixel runs of each side')
    parser.add_argument('--play-repeats', type=int, default=3)
    parser.add_argument('--quiet-repeats', type=int, default=2, help='idle and paused runs of each side')
    a = parser.parse_args()
    # The programs run with their XDG folders under the work folder: those must be absolute.
    for name in ('player', 'meters', 'work', 'clip', 'play_clip', 'seek_bench'):
        setattr(a, name, os.path.abspath(getattr(a, name)))

    os.makedirs(a.work, exist_ok=True)
    ours = Player('ours', [a.player], a.work)
    # The player keeps files open at their end and shows its window without one.
    mpv = Side('mpv', ['mpv'] + MPV_ARGS, a.work,
               {'idle': ['--idle=yes', '--force-window=yes'], 'paused': ['--keep-open=yes']})
    sides = [ours, mpv]
    print(f'load average at the start: {load_average()} on {os.cpu_count()} cores', flush=True)

    # Untimed: fills each side's shader caches and the page cache.
    for side in sides:
        first_pixel(a.meters, side, a.clip)

    ms = lambda v: f'{v:.1f} ms'
    pixel = alternate('first pixel', a.repeats, sides, lambda s: first_pixel(a.meters, s, a.clip), ms)
    play = alternate('playing', a.play_repeats, sides,
                     lambda s: cpu_window(a.meters, s, PLAY_WARM_S, PLAY_MEASURE_S, 'close', 'play', a.play_clip),
                     lambda v: f'cpu {v["cpu_pct"]:.1f} % peak rss {v["hwm_mb"]:.1f} MB '
                               f'switches {v["csw_per_s"]:.0f}/s close to exit {v["end_ms"]:.1f} ms')
    quiet = lambda v: f'cpu {v["sched_pct"]:.2f} %'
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

    px = median_of(pixel)
    cpu, hwm, end = (median_of(play, k) for k in ('cpu_pct', 'hwm_mb', 'end_ms'))
    idle_cpu, paused_cpu = median_of(idle, 'sched_pct'), median_of(paused, 'sched_pct')

    def ratio_row(figure, our, their, unit, goal, their_note=''):
        ratio = our / their if their > 0 else float('inf')
        return [figure, f'{our:.1f} {unit}', f'{their:.1f} {unit}{their_note}', f'{ratio:.2f}', f'≤ {goal:.2f}',
                'yes' if ratio <= goal else 'no']

    def quiet_row(figure, our, their):
        ratio = f'{our / their:.2f}' if their >= 0.05 else '—'
        return [figure, f'{our:.2f} %', f'{their:.2f} %', ratio, 'stays 0', 'yes' if our < 0.05 else 'no']

    rows = [
        ['figure', 'ours', 'mpv', 'ratio', 'goal', 'met'],
        ratio_row('process start → first video pixel on screen, 1080p', px['ours'], px['mpv'], 'ms', 0.85),
        ratio_row(f'CPU while playing 1080p30, {PLAY_MEASURE_S} s (% of a core)', cpu['ours'], cpu['mpv'], '%', 1.15),
        ratio_row('window close → exit, while playing', end['ours'], end['mpv'], 'ms', 1.2),
        ratio_row('peak RSS while playing', hwm['ours'], hwm['mpv'], 'MB', 1.2),
        ratio_row('exact seek → frame decoded, paused', seek[0], seek[1], 'ms', 1.05, ' (bare libmpv)'),
        quiet_row('idle CPU, no file', idle_cpu['ours'], idle_cpu['mpv']),
        quiet_row('paused CPU, held at the last frame', paused_cpu['ours'], paused_cpu['mpv']),
    ]
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    print()
    print(f'medians: first pixel of {a.repeats} runs a side, playing of {a.play_repeats}, '
          f'idle and paused of {a.quiet_repeats}; load average at the end: {load_average()}')
    for i, row in enumerate(rows):
        print('| ' + ' | '.join(cell.ljust(w) for cell, w in zip(row, widths)) + ' |')
        if i == 0:
            print('|' + '|'.join('-' * (w + 2) for w in widths) + '|')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except RuntimeError as error:
        print(f'side_by_side: {error}', file=sys.stderr)
        sys.exit(1)
