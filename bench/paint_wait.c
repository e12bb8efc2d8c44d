/* Waits until one screen pixel takes a colour and prints the milliseconds since a start
   time given in nanoseconds of CLOCK_REALTIME (the moment the program was launched). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: paint_wait START_NS X Y RRGGBB TIMEOUT_S\n");
        return 2;
    }
    long long start = atoll(argv[1]);
    int x = atoi(argv[2]), y = atoi(argv[3]);
    unsigned long want = strtoul(argv[4], NULL, 16);
    long long limit = now_ns() + atoll(argv[5]) * 1000000000LL;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window root = DefaultRootWindow(d);
    while (now_ns() < limit) {
        XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long px = img ? (XGetPixel(img, 0, 0) & 0xffffff) : 0;
        if (img) XDestroyImage(img);
        if (px == want) {
            printf("%.0f\n", (now_ns() - start) / 1e6);
            return 0;
        }
        usleep(5000);
    }
    printf("timeout\n");
    return 1;
}
