// Styles, messages, notifications and records of the system's controls.
#pragma once

#include "WinUser.h"

// --- Buttons ---------------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// The button types are numbers, not flags, so mask first and compare the whole result. For example
// BS_GROUPBOX (7) shares bits with BS_AUTOCHECKBOX (3), and a plain style & BS_AUTOCHECKBOX would
// be non-zero for a group box.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
// Both side bits together: 0x100 | 0x200 = 0x300. Testing only BS_LEFT is therefore also true for
// a centred button; BS_VCENTER is built the same way from BS_TOP and BS_BOTTOM.
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// From here on the states are separate bits laid over the check state in the low two bits. A
// checked button held down reads 0x0001 | 0x0004 = 0x0005, so mask with 0x0003 before comparing
// with BST_CHECKED.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// --- Edits -------------------------------------------------------------------
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
// Same number as EM_LIMITTEXT, so one handler serves both names, and a switch that lists both as
// cases does not compile.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
// Edit notifications reach the parent in the high word of WM_COMMAND's wParam, with the control's
// ID in the low word. The codes of different control kinds overlap elsewhere (BN_CLICKED and
// STN_CLICKED are both 0), so the ID or the sender must be known first.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// --- Statics -----------------------------------------------------------------
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
// Static types are numbers too: SS_OWNERDRAW (0x0D) contains the bits of SS_CENTER and
// SS_BLACKRECT. Mask with 0x1F and compare for equality; the flags from SS_NOPREFIX up lie outside
// the mask.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_ENDELLIPSIS 0x00004000L
#define STN_CLICKED 0
#define STN_DBLCLK 1

// --- Combo boxes ---------------------------------------------------------------
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Equals CBS_SIMPLE | CBS_DROPDOWN (1 | 2 = 3), so the kind must be taken as style & 3 and
// compared. A test of the CBS_DROPDOWN bit alone is true for a drop-list as well.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
// Matters for owner-drawn combos: with it the control keeps the item texts, without it the string
// argument of an add is stored as the item's data value and no text can be read back.
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SETDROPPEDWIDTH 0x0160
// Shared by failure and by "nothing selected" from CB_GETCURSEL. Item data of -1 looks the same as
// an error from CB_GETITEMDATA, so check the index first when -1 is a possible value.
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
// By the Windows contract, CBN_SELENDOK and CBN_SELENDCANCEL tell whether the user's pick is to be
// kept or dropped, while CBN_SELCHANGE reports a user's change of selection and is not sent for
// CB_SETCURSEL.
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// --- List boxes ----------------------------------------------------------------
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_EXTENDEDSEL 0x0800L
// Includes LBS_SORT, so the index returned when a string is added need not be the last one: use
// the returned index for item data. The two WS_ bits are general window styles, not list box ones.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// --- Scroll bars -----------------------------------------------------------------
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
// The bar selectors SB_HORZ, SB_VERT and SB_CTL share their numbers with the scroll requests
// below: SB_VERT and SB_LINEDOWN are both 1. Only the argument position tells them apart, and the
// compiler cannot catch a mix-up.
#define SB_VERT 1
#define SB_CTL 2
#define SB_LINEUP 0
// Horizontal names repeat the vertical values, so one switch on the request code can serve both
// directions, but it must not list both names of a pair as cases.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_TRACKPOS 0x0010
// Adds up to 0x17 (1 + 2 + 4 + 0x10). The value 0x0008 is left out, so SIF_ALL is not a run of
// consecutive bits.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define ESB_ENABLE_BOTH 0x0000
// These flags name the arrows to disable, not to enable: zero (ESB_ENABLE_BOTH) turns both on, and
// 1 | 2 = 3 turns both off.
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
#define ESB_DISABLE_BOTH 0x0003
// Callers set cbSize and choose fields with fMask; those not chosen are not meant to be read or
// changed. By the Windows rule the range is inclusive and the thumb stops one page before the end,
// at nMax - nPage + 1: with nMin 0, nMax 99 and nPage 10 the highest position is 90.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    // The thumb's place during a drag, for reading only. It carries the full 32-bit position,
    // whereas the position packed into a scroll message has 16 bits.
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

// A window's own scroll bars (SB_HORZ, SB_VERT; SB_CTL: a scroll bar control).
BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi);
int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
int GetScrollPos(HWND hWnd, int nBar);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
// Flat scroll bars look like the others here.
BOOL InitializeFlatSB(HWND hWnd);
HRESULT UninitializeFlatSB(HWND hWnd);
BOOL FlatSB_EnableScrollBar(HWND hWnd, int wSBflags, UINT wArrows);
BOOL FlatSB_ShowScrollBar(HWND hWnd, int code, BOOL fShow);
BOOL FlatSB_GetScrollInfo(HWND hWnd, int code, LPSCROLLINFO lpsi);
// Takes a non-const record, unlike SetScrollInfo, so an LPCSCROLLINFO cannot be passed here
// without a copy or a cast.
int FlatSB_SetScrollInfo(HWND hWnd, int code, LPSCROLLINFO lpsi, BOOL fRedraw);
int FlatSB_GetScrollPos(HWND hWnd, int code);
int FlatSB_SetScrollPos(HWND hWnd, int code, int pos, BOOL fRedraw);

// --- Common-control notifications ---------------------------------------------
#define LVN_FIRST (0U - 100U)
// Notification codes count down from an unsigned base and wrap: with a 32-bit UINT, 0U - 300U is
// 4294966996. Each control family has its own base so that codes in one WM_NOTIFY handler stay
// apart; compare them as unsigned values, and do not order them as if they were small negatives.
#define HDN_FIRST (0U - 300U)
#define TVN_FIRST (0U - 400U)
#define TTN_FIRST (0U - 520U)
#define TCN_FIRST (0U - 550U)
#define UDN_FIRST (0U - 721U)
#define DTN_FIRST (0U - 740U)
#define DTN_FIRST2 (0U - 753U)

#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_ITEM 0x00010000
// Stages are combined values: 0x10000 | 1 = 0x10001. A list view's sub-item stage adds
// CDDS_SUBITEM and arrives as 0x30001, so a switch needs its own case for it and a compare with
// CDDS_ITEMPREPAINT does not match it.
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// Same bit as CDRF_NOTIFYITEMDRAW. The stage being answered gives it its meaning: returned at
// CDDS_PREPAINT it asks for item calls, and at CDDS_ITEMPREPAINT for sub-item calls.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_HOT 0x0040
// The header comes first so that the NMHDR pointer arriving with WM_NOTIFY can be cast to this
// record once the code is known. The same layout rule holds for the other notification records
// below, and moving that first member would break the casts.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;

// --- List views ------------------------------------------------------------------
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The four views are the numbers 0 to 3. LVS_ICON is zero and cannot be found with a bit test, and
// LVS_LIST (3) contains the LVS_REPORT bit, so compare style & LVS_TYPEMASK with the view wanted.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_OWNERDRAWFIXED 0x0400
// A virtual list: in the Windows contract the control holds only a row count, set with
// LVM_SETITEMCOUNT, and asks the parent for contents through LVN_GETDISPINFO. LVN_ODCACHEHINT
// announces the range of rows about to be needed.
#define LVS_OWNERDATA 0x1000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// Extended styles have their own number space and are set with LVM_SETEXTENDEDLISTVIEWSTYLE.
// LVS_EX_CHECKBOXES equals LVS_SINGLESEL (both 4), so putting one into the window style silently
// sets the other meaning.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_DOUBLEBUFFER 0x00010000

#define LVM_FIRST 0x1000
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 75)
#define LVM_SETITEM (LVM_FIRST + 76)
#define LVM_INSERTITEM (LVM_FIRST + 77)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETCOLUMN (LVM_FIRST + 95)
#define LVM_SETCOLUMN (LVM_FIRST + 96)
#define LVM_INSERTCOLUMN (LVM_FIRST + 97)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXT (LVM_FIRST + 115)
#define LVM_SETITEMTEXT (LVM_FIRST + 116)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_SORTITEMSEX (LVM_FIRST + 81)

#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_STATEIMAGEMASK 0xF000
// Moves a one-based state image index into bits 12 to 15, where LVIS_STATEIMAGEMASK reads it: 1
// becomes 0x1000 and 2 becomes 0x2000. Index 0 means no state image, and 15 is the highest that
// fits. With check boxes, 1 is unchecked and 2 is checked.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES 0x8000
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
// 2 | 4 | 8 = 0x0E, so a bit test against it accepts a hit on the icon, the label or the state
// icon, while LVHT_NOWHERE (1) fails it.
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// For LVM_GETITEMRECT the caller writes one of these into the left member of the RECT before
// sending, and the reply overwrites it. A RECT reused in a loop must have left set again each
// time.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
// LVM_SETITEMTEXT with LPSTR_TEXTCALLBACK asks the parent for a sub-item's text;
// here sub-item -1 does so for every sub-item of the row in one message.
#define LPSTR_TEXTCALLBACK ((LPTSTR)-1L)
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

// Asked before the change, and a TRUE result from the parent refuses it; LVN_ITEMCHANGED comes
// after the fact and its result is not used.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETDISPINFO (LVN_FIRST - 77)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)

// The mask says which members count. For state, stateMask also picks the bits: to clear the
// selection, send state 0 with stateMask LVIS_SELECTED, which leaves the focus and check bits
// alone. Reading text needs a caller's buffer in pszText and its size in characters in cchTextMax.
struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    // Can hold the LPSTR_TEXTCALLBACK marker (-1) instead of an address, so code that receives an
    // item must compare with it before reading the text.
    LPTSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
typedef LVITEM* LPLVITEM;
struct LVCOLUMN {
    UINT mask;
    int fmt;
    int cx;
    LPTSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    // The position from left to right as shown, which differs from the column's index once headers
    // have been dragged; iSubItem ties the column to its data.
    int iOrder;
};
typedef LVCOLUMN* LPLVCOLUMN;
struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;
// To see a row become selected, check that LVIS_SELECTED is set in uNewState and clear in
// uOldState. One click usually yields several notifications, for the row losing the selection and
// the one gaining it, so testing uNewState alone can act on a mere focus change.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;
// Repeats the members of NMLISTVIEW in the same order and adds the modifier keys at the end. Keep
// the two in step, since handlers read either through the same NMHDR pointer.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;
struct NMLVDISPINFO {
    NMHDR hdr;
    // Both question and answer: mask and the item indexes say what is wanted, and the parent fills
    // in those members before returning.
    LVITEM item;
};
typedef NMLVDISPINFO LV_DISPINFO;
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
typedef NMLVKEYDOWN* LPNMLVKEYDOWN;
// Wraps the general record as its first member, so the pointer serves as LPNMCUSTOMDRAW too. The
// handler changes clrText and clrTextBk in place during the prepaint stages for the control to
// draw with.
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
typedef NMLVCUSTOMDRAW* LPNMLVCUSTOMDRAW;

// --- Headers ---------------------------------------------------------------------
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEM (HDM_FIRST + 11)
#define HDM_SETITEM (HDM_FIRST + 12)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HIDDEN 0x0008
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDI_WIDTH 0x0001
// Same bit as HDI_WIDTH because HDITEM has a single size member, cxy, which is a width in a
// horizontal header.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_ORDER 0x0080
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
// Sort arrows are format bits beside the text and justification bits. Read fmt, clear both arrow
// bits (0x0600), then set one and write it back; writing an arrow alone would drop HDF_STRING and
// the alignment.
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000
#define HDN_ITEMCHANGING (HDN_FIRST - 20)
#define HDN_ITEMCHANGED (HDN_FIRST - 21)
#define HDN_ITEMCLICK (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICK (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICK (HDN_FIRST - 25)
#define HDN_BEGINTRACK (HDN_FIRST - 26)
#define HDN_ENDTRACK (HDN_FIRST - 27)
#define HDN_TRACK (HDN_FIRST - 28)
#define HDN_DIVIDERDBLCLICKW HDN_DIVIDERDBLCLICK
#define HDN_BEGINTRACKW HDN_BEGINTRACK
#define HDN_ENDTRACKW HDN_ENDTRACK
struct HDITEM {
    UINT mask;
    int cxy;
    LPTSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
// Used with HDM_LAYOUT: the caller supplies both pointers. prc goes in as the space available and
// comes back without the header's strip, and pwpos receives where to place the header.
struct HDLAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
};
typedef HDLAYOUT* LPHDLAYOUT;
typedef HDITEM* LPHDITEM;
struct NMHEADER {
    NMHDR hdr;
    int iItem;
    int iButton;
    // Can be null for notifications that carry no item details, so check it before reading the
    // width or other members.
    HDITEM* pitem;
};
typedef NMHEADER* LPNMHEADER;

// --- Tree views ------------------------------------------------------------------
struct TREEITEM_;
typedef TREEITEM_* HTREEITEM;
// These four are marker values near the top of the address range, not items. They are valid only
// as a parent or insert position and must not be dereferenced; a null HTREEITEM, by contrast,
// means no item.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_CHECKBOXES 0x0100
#define TVS_FULLROWSELECT 0x1000
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020
// Same bits as LVIS_STATEIMAGEMASK, so INDEXTOSTATEIMAGEMASK serves tree items too.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_CARET 0x0009
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVM_FIRST 0x1100
#define TVM_INSERTITEM (TVM_FIRST + 50)
#define TVM_DELETEITEM (TVM_FIRST + 1)
#define TVM_EXPAND (TVM_FIRST + 2)
#define TVM_GETCOUNT (TVM_FIRST + 5)
#define TVM_SELECTITEM (TVM_FIRST + 11)
#define TVM_GETNEXTITEM (TVM_FIRST + 10)
#define TVM_GETITEM (TVM_FIRST + 62)
#define TVM_SETITEM (TVM_FIRST + 63)
#define TVM_HITTEST (TVM_FIRST + 17)
#define TVM_ENSUREVISIBLE (TVM_FIRST + 20)
#define TVM_GETITEMRECT (TVM_FIRST + 4)
#define TVM_GETIMAGELIST (TVM_FIRST + 8)
#define TVM_SETIMAGELIST (TVM_FIRST + 9)
#define TVSIL_NORMAL 0
#define TVSIL_STATE 2
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGED (TVN_FIRST - 51)
#define TVN_ITEMEXPANDED (TVN_FIRST - 55)
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMSTATEICON 0x0040
// 0x02 | 0x04 | 0x40 = 0x46. The indent (0x08) is not part of it, and the state icon bit differs
// from the list view's 0x08, so LVHT_ and TVHT_ flags cannot be swapped.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_NOWHERE 0x0001
// As with list items, mask selects the members that count, and hItem names the item for
// TVM_GETITEM and TVM_SETITEM. State changes need the affected bits in stateMask as well.
struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPTSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
typedef TVITEM* LPTVITEM;
struct TVINSERTSTRUCT {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEM item;
};
typedef TVINSERTSTRUCT* LPTVINSERTSTRUCT;
struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
typedef NMTREEVIEW* LPNMTREEVIEW;
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
typedef NMTVKEYDOWN* LPNMTVKEYDOWN;

// --- Date and time pickers -----------------------------------------------------------
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
// Contains the DTS_UPDOWN bit (0x0008 | 0x0001), so a time picker also passes a test for
// DTS_UPDOWN. Compare all of 0x0009 to recognise the time format; DTS_SHORTDATEFORMAT is zero and
// is known only by the absence of the others.
#define DTS_TIMEFORMAT 0x0009
#define DTM_FIRST 0x1000
// Works out to 0x1001, the same number as LVM_SETBKCOLOR and MCM_GETCURSEL, because these families
// share the base 0x1000. A message means something only together with the class of the window it
// is sent to.
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_GETRANGE (DTM_FIRST + 3)
#define DTM_SETRANGE (DTM_FIRST + 4)
#define DTM_SETFORMAT (DTM_FIRST + 50)
#define GDT_ERROR (-1)
#define GDT_VALID 0
// The "no date" state of a picker with DTS_SHOWNONE. When it is returned, or stands in dwFlags of
// NMDATETIMECHANGE, the SYSTEMTIME holds no usable date.
#define GDT_NONE 1
#define GDTR_MIN 0x0001
#define GDTR_MAX 0x0002
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6)
#define DTN_DROPDOWN (DTN_FIRST2 - 1)
#define DTN_CLOSEUP (DTN_FIRST2)
struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;
    SYSTEMTIME st;
};
typedef NMDATETIMECHANGE* LPNMDATETIMECHANGE;

// --- Progress bars -------------------------------------------------------------------
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// Takes the limits as two full integers in wParam and lParam. PBM_SETRANGE packs both into the
// 16-bit halves of lParam, so a maximum of 100000 would be cut to 34464 there.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR 0x2001

// --- Up-down controls -------------------------------------------------------------------
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDS_NOTHOUSANDS 0x0080
// The older form packs the upper limit in the low word and the lower limit in the high word, each
// a signed 16-bit value within UD_MINVAL to UD_MAXVAL. UDM_SETRANGE32 takes the lower limit first,
// in wParam.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
typedef BOOL* LPBOOL;
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)
#define UDN_DELTAPOS (UDN_FIRST - 1)
// Sent before the position changes: iPos is the present position and iDelta the proposed step. The
// parent may alter iDelta, or return non-zero to stop the change.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;

// --- Tab controls ------------------------------------------------------------------------
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEM (TCM_FIRST + 60)
#define TCM_SETITEM (TCM_FIRST + 61)
#define TCM_INSERTITEM (TCM_FIRST + 62)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// Converts between the tab control's outer rectangle and the page area inside it; wParam picks the
// direction, TRUE giving the outer size needed for a page area and FALSE the page area left within
// the control.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCS_BOTTOM 0x0002
#define TCS_FLATBUTTONS 0x0008
#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_FOCUSNEVER 0x8000
#define TCIF_IMAGE 0x0002
#define TCIF_STATE 0x0010
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};
typedef TCHITTESTINFO* LPTCHITTESTINFO;
#define TCIF_TEXT 0x0001
#define TCIF_PARAM 0x0008
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Sent while the old tab is still current, and a TRUE result keeps it there; TCN_SELCHANGE follows
// when the new tab is already selected. Save the old page in the first and show the new one in the
// second.
#define TCN_SELCHANGING (TCN_FIRST - 2)
struct TCITEM {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPTSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
typedef TCITEM* LPTCITEM;

// --- Month calendars ----------------------------------------------------------------------
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_SETCOLOR (MCM_FIRST + 10)
#define MCM_GETCOLOR (MCM_FIRST + 11)
#define MCM_SETTODAY (MCM_FIRST + 12)
#define MCM_GETTODAY (MCM_FIRST + 13)
// Counts days from Monday as 0 to Sunday as 6, unlike SYSTEMTIME, whose wDayOfWeek has Sunday as
// 0. Convert with (wDayOfWeek + 6) % 7: Sunday gives 6 and Monday 0.
#define MCM_SETFIRSTDAYOFWEEK (MCM_FIRST + 15)
#define MCM_GETFIRSTDAYOFWEEK (MCM_FIRST + 16)
#define MCM_GETRANGE (MCM_FIRST + 17)
#define MCM_SETRANGE (MCM_FIRST + 18)
#define MCS_DAYSTATE 0x0001
#define MCS_MULTISELECT 0x0002
#define MCS_WEEKNUMBERS 0x0004
#define MCS_NOTODAYCIRCLE 0x0008
#define MCS_NOTODAY 0x0010
#define MCN_FIRST (0U - 746U)
#define MCN_SELECT (MCN_FIRST)
#define MCN_GETDAYSTATE (MCN_FIRST - 1)
#define MCN_SELCHANGE (MCN_FIRST - 3)
struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};
typedef NMSELCHANGE* LPNMSELCHANGE;
// MCN_SELECT and MCN_SELCHANGE carry the same record, so one reader can serve both.
typedef NMSELCHANGE NMSELECT;
typedef NMSELCHANGE* LPNMSELECT;

// --- Tooltips ----------------------------------------------------------------------------------
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
// Says that uId in TOOLINFO is a window handle rather than a number chosen by the caller; the tool
// is then that whole window and rect is not used.
#define TTF_IDISHWND 0x0001
// Lets the tooltip watch the tool's mouse messages itself. Without it the owner has to pass them
// on with TTM_RELAYEVENT, or the tip does not appear.
#define TTF_SUBCLASS 0x0010
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_ADDTOOL (WM_USER + 50)
#define TTM_DELTOOL (WM_USER + 51)
#define TTM_UPDATETIPTEXT (WM_USER + 57)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_POP (WM_USER + 28)
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
// hwnd and uId together identify a tool, so TTM_DELTOOL and TTM_UPDATETIPTEXT need the same pair,
// and the same TTF_IDISHWND choice, as TTM_ADDTOOL was given. Set cbSize before sending.
struct TOOLINFO {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPTSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
typedef TOOLINFO* LPTOOLINFO;

// Window class names of the controls.
#define WC_BUTTON L"Button"
// These names are wide literals and are used to create controls and to recognise them by class, so
// the spelling has to match the registered class exactly apart from letter case.
#define WC_EDIT L"Edit"
#define WC_STATIC L"Static"
#define WC_COMBOBOX L"ComboBox"
#define WC_LISTBOX L"ListBox"
#define WC_SCROLLBAR L"ScrollBar"
#define WC_LISTVIEW L"SysListView32"
#define WC_HEADER L"SysHeader32"
#define WC_TREEVIEW L"SysTreeView32"
#define WC_TABCONTROL L"SysTabControl32"
#define DATETIMEPICK_CLASS L"SysDateTimePick32"
#define PROGRESS_CLASS L"msctls_progress32"
#define UPDOWN_CLASS L"msctls_updown32"
#define MONTHCAL_CLASS L"SysMonthCal32"
#define TOOLTIPS_CLASS L"tooltips_class32"
