// Umbrella header of the window layer, as the class library's afxwin.h.
#pragma once

#include "afx.h"
#include "AfxGdi.h"
#include "WinUser.h"
#include "CommCtrl.h"
#include "Wnd.h"
#include "PaintDC.h"
#include "WinApp.h"
#include "Dialog.h"
#include "Menu.h"
#include "Button.h"
#include "Edit.h"
#include "Static.h"
#include "ComboBox.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "DateTimeCtrl.h"
