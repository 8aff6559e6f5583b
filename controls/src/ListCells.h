// Cell setters that the row builder and the second-generation list share:
// both keep the shown text in the record.
#pragma once

#include "VelListCtrl.h"

namespace vel::lists {

enum CellKind { KIND_BUTTON, KIND_IMAGE, KIND_CHECK };

inline void SetShown(tagLISTCTRLDATA* cell, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (text) cell->strShowText = text;
    cell->crText = textColour;
    cell->crBack = backColour;
}

// A button, picture or check-box cell with the default colours; a null picture keeps the cell's.
inline void SetKind(tagLISTCTRLDATA* cell, CellKind kind, const wchar_t* text, const wchar_t* picture,
                    COLORREF textColour, COLORREF backColour)
{
    SetShown(cell, text, textColour, backColour);
    switch (kind) {
    case KIND_BUTTON: cell->nButton = 0; break;
    case KIND_IMAGE: cell->nImage = 0; break;
    case KIND_CHECK: cell->nCheck = 0; break;
    }
    if (picture) cell->strImage = picture;
}

inline void SetLink(tagLISTCTRLDATA* cell, const wchar_t* text, unsigned format, COLORREF textColour,
                    COLORREF backColour)
{
    SetShown(cell, text, textColour, backColour);
    cell->nLink = 0;
    cell->nLinkFormat = format;
    cell->bLinkSet = 1;
}

} // namespace vel::lists
