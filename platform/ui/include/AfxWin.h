// Umbrella header of the window layer, as the class library's afxwin.h.
#pragma once

#include "afx.h"
#include "AfxGdi.h"
#include "WinUser.h"
#include "Wnd.h"
#include "PaintDC.h"
#include "WinApp.h"
#include "Dialog.h"
