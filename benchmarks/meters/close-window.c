// close-window PID: send WM_DELETE_WINDOW to every top-level window whose
// _NET_WM_PID is PID (what a window manager's close button does).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static Atom a_pid, a_proto, a_del;
static int sent;

static void walk(Display* d, Window w, long pid)
{
    Atom type; int fmt; unsigned long n, after; unsigned char* data = NULL;
    if (XGetWindowProperty(d, w, a_pid, 0, 1, False, XA_CARDINAL, &type, &fmt, &n, &after, &data) == Success && data && n == 1) {
        long p = *(long*)data;
        if (p == pid) {
            Atom* protos; int np;
            XWindowAttributes wa0; XGetWindowAttributes(d, w, &wa0);
            if (wa0.map_state == IsViewable && XGetWMProtocols(d, w, &protos, &np)) {
                for (int i = 0; i < np; i++) if (protos[i] == a_del) {
                    XEvent ev = {0};
                    ev.xclient.type = ClientMessage; ev.xclient.window = w; ev.xclient.message_type = a_proto;
                    ev.xclient.format = 32; ev.xclient.data.l[0] = a_del; ev.xclient.data.l[1] = CurrentTime;
                    XSendEvent(d, w, False, NoEventMask, &ev); sent++;
                    XWindowAttributes wa; XGetWindowAttributes(d, w, &wa);
                    fprintf(stderr, "sent to 0x%lx (%dx%d, %s)\n", w, wa.width, wa.height, wa.map_state == IsViewable ? "viewable" : "unmapped");
                }
                XFree(protos);
            }
        }
    }
    if (data) XFree(data);
    Window root, parent, *kids; unsigned int nk;
    if (XQueryTree(d, w, &root, &parent, &kids, &nk)) {
        for (unsigned i = 0; i < nk; i++) walk(d, kids[i], pid);
        if (kids) XFree(kids);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 2;
    a_pid = XInternAtom(d, "_NET_WM_PID", False);
    a_proto = XInternAtom(d, "WM_PROTOCOLS", False);
    a_del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(d);
    Window r2, parent, *kids; unsigned int nk;
    // from the children of the root down
    XQueryTree(d, root, &r2, &parent, &kids, &nk);
    long pid = atol(argv[1]);
    for (unsigned i = 0; i < nk; i++) walk(d, kids[i], pid);
    XFlush(d);
    XCloseDisplay(d);
    return sent ? 0 : 1;
}
