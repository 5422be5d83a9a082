/* Writes what the X display shows as a binary PPM on standard output. The
 * WebDriver screenshot of the view can wait forever while some scrolled
 * areas are on screen under Xvfb; the display itself always answers.
 * Usage: x_snapshot > FILE.ppm */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image =
      XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "cannot read the display\n");
    return 1;
  }
  printf("P6\n%d %d\n255\n", image->width, image->height);
  for (int y = 0; y < image->height; y++) {
    for (int x = 0; x < image->width; x++) {
      unsigned long pixel = XGetPixel(image, x, y);
      putchar((int)((pixel & image->red_mask) >> 16));
      putchar((int)((pixel & image->green_mask) >> 8));
      putchar((int)(pixel & image->blue_mask));
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
