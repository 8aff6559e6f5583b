// The frame both skinned edits paint around the system edit's text.
#pragma once

#include "AfxWin.h"
#include "VelImage.h"

namespace vel::skin {

struct EditFrame {
    COLORREF back;      // fill inside the frame
    BOOL edge;          // draw a frame at all
    BOOL picture;       // nine-grid picture rather than a line
    CVelImage* image;   // the picture of the present look
    COLORREF border;    // the line's colour
};

// The system edit draws only its text, caret and selection from now on, so
// that the frame and background painted before it stay visible.
void SeeThroughEdit(HWND hWnd);

// Paints the frame over the whole window; call while the window paints.
void PaintEditFrame(CWnd* edit, const EditFrame& look);

// Each of red, green and blue: (1 - level/256) * normal + (level/256) * hover.
COLORREF BlendColour(COLORREF normal, COLORREF hover, int level);

} // namespace vel::skin
