// Xlib apart from the layer's headers: both name a Screen.
#pragma once

// The number of windows directly inside window, on the display (an Xlib Display*); 0 when the
// window cannot be asked.
unsigned ChildWindowCount(void* display, unsigned long window);
