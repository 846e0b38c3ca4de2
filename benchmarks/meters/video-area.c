// video-area: fork/exec CMD, wait until testsrc2's bars have been on screen for
// a while, and report where the video is drawn: the run of strongly coloured
// pixels along a row a quarter down the bars (through all six of them), and
// the longest along columns 10 %, 75 % and 90 % across (bars clear of the grey
// square; controls or a title drawn over the video cut a run short, never
// lengthen it). Window controls, greys and the screen's black do not count.
// Then it ends CMD with SIGTERM and prints `x X y Y w W h H`.
// Usage: video-area SETTLE_MS CMD ARGS...
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }

// Coloured even under a control bar's dark gradient; greys and black are not.
static int coloured(unsigned long p)
{
    int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    return mx - mn > 10;
}

// The longest run of coloured pixels along `n` samples read by `at`.
static void longest_run(XImage* im, int n, int horizontal, int fixed, int* start, int* length)
{
    int best = 0, best_start = -1, run = 0;
    for (int i = 0; i < n; i++) {
        unsigned long p = horizontal ? XGetPixel(im, i, fixed) : XGetPixel(im, fixed, i);
        run = coloured(p) ? run + 1 : 0;
        if (run > best) { best = run; best_start = i - run + 1; }
    }
    *start = best_start; *length = best;
}

int main(int argc, char** argv)
{
    if (argc < 3) { fprintf(stderr, "usage: video-area SETTLE_MS CMD ARGS...\n"); return 2; }
    const double settle = atof(argv[1]);
    Display* d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "no display\n"); return 2; }
    Window root = DefaultRootWindow(d);
    int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    double t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/dev/null", O_WRONLY); dup2(fd, 1); dup2(fd, 2);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int x = -1, y = -1, vw = 0, vh = 0, status = 0;
    double seen = -1;
    while (now_ms() - t0 < 30000) {
        if (waitpid(pid, &status, WNOHANG) == pid) { pid = -1; break; }
        XImage* im = XGetImage(d, root, 0, 0, w, h, AllPlanes, ZPixmap);
        if (!im) break;
        // The bounding rows of colour first, then the runs through the bars.
        int top = -1, bottom = -1;
        for (int r = 0; r < h; r += 2) {
            for (int c = 0; c < w; c += 4) {
                if (coloured(XGetPixel(im, c, r))) { if (top < 0) top = r; bottom = r; break; }
            }
        }
        if (top >= 0 && seen < 0) seen = now_ms();
        if (top >= 0 && now_ms() - seen >= settle) {
            int row = top + (bottom - top) / 4, row_start, row_len;
            longest_run(im, w, 1, row, &row_start, &row_len);
            x = row_start; vw = row_len;
            const int percents[] = {10, 75, 90};
            for (int i = 0; i < 3; i++) {
                int col_start, col_len;
                longest_run(im, h, 0, row_start + row_len * percents[i] / 100, &col_start, &col_len);
                if (col_len > vh) { y = col_start; vh = col_len; }
            }
            XDestroyImage(im);
            break;
        }
        XDestroyImage(im);
        usleep(20000);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) != pid; i++) usleep(1000);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    printf("x %d y %d w %d h %d\n", x, y, vw, vh);
    return vw > 0 ? 0 : 1;
}
