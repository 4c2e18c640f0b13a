// The window as the camera sees it: the client area and the pointer over it.
#include "race/services.h"
#include "shell/window.h"

void ViewScreenSize(int* width, int* height) {
    *width = ClientWidth > 0 ? ClientWidth : 0;
    *height = ClientHeight > 0 ? ClientHeight : 0;
}

bool ViewPointerPosition(float* x, float* y) {
    if (ClientWidth <= 0 || ClientHeight <= 0) return false;
    *x = PointerX;
    *y = PointerY;
    return true;
}

bool ViewPointerPixel(float* column, float* row) {
    if (ClientWidth <= 0 || ClientHeight <= 0 || !MouseInClient) return false;
    *column = (PointerX + 1.0f) * 0.5f * static_cast<float>(ClientWidth);
    *row = (PointerY + 1.0f) * 0.5f * static_cast<float>(ClientHeight);
    return true;
}
