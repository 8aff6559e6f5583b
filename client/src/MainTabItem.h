// One opened function of the tab strip, as messages 7104 to 7106 carry it
// (wParam points to it). Read it by field.
#pragma once

#include "afx.h"

class CWnd;
class CVelImage;

struct MAINTABITEM {
    CString strCaption;
    CString strText;
    CString strFuncCode;
    CWnd* pPage = nullptr;
    CVelImage* pIcon = nullptr;
    CRect rcItem;
    int nPlugin = 0;
    int bCloseHot = 0;
};
