// CDC: a device context over a QPainter. A context draws on a window, a
// picture or a bitmap selected into a memory context; coordinates are
// logical (MM_TEXT: pixels moved by the window and viewport origins).
#pragma once

#include "AfxString.h"
#include "GdiObject.h"
#include "GdiTypes.h"

// Forward declarations are enough because only pointers to Qt classes cross this interface, so
// code that draws through CDC can include this header without the Qt headers.
class QPainter;
class QPaintDevice;

// Many names exist twice: as a member here and as a free function taking an HDC further down.
// Inside a member function an unqualified call finds the member first and does not look outside
// the class, so code there must write ::LineTo(m_hDC, x, y) to reach the handle version.
class CDC {
public:
    CDC() = default;
    // FromHandle maps a handle to one object. A copied context would hold the same m_hDC under a
    // second object, so copying and assignment are ruled out; pass contexts by pointer or
    // reference.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    // Virtual, so that a derived context can be deleted through a CDC pointer.
    virtual ~CDC();

    // Null until a handle is attached or created. The field is public, but writing to it directly
    // bypasses Attach and Detach.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    // Lets a CDC object be passed where a free function wants an HDC. Only the handle value is
    // given out; the object keeps it, so the value must not be used after the context is gone.
    operator HDC() const { return m_hDC; }
    // Reads the member directly, so it has to be called on an existing object; a context without a
    // handle gives null.
    HDC GetSafeHdc() const { return m_hDC; }
    // The object attached to the handle, or a wrapper that lives as long as
    // the handle does.
    static CDC* FromHandle(HDC hDC);

    // Drawing on a painter that someone else began (a window's paint, a
    // picture): the context makes its own handle and keeps the painter until
    // DetachPainter or destruction; it never ends the painter. The painter's
    // transform and clip at this moment are the context's device space.
    BOOL AttachPainter(QPainter* painter, QPaintDevice* device);
    // The context holds a plain pointer to a painter it does not own, so detach before the
    // painter's owner destroys it if the context is going to live longer.
    void DetachPainter();
    // The painter set up with the context's origins and clip, for drawing
    // with Qt directly; null when the context has nothing to draw on.
    QPainter* GetPainter() const;
    QPaintDevice* GetDevice() const;

    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL IsPrinting() const;
    void SetPrinting(BOOL bPrinting);
    int GetDeviceCaps(int nIndex) const;

    // Objects
    CGdiObject* SelectStockObject(int nIndex);
    // The overloads differ by pointer type, which lets each one return the previous object with
    // its own type and no cast. Keep that result and select it back before the new object is
    // destroyed, because a CGdiObject deletes the handle it owns. A bare nullptr fits several
    // overloads and does not compile.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    CGdiObject* SelectObject(CGdiObject* pObject);
    // A region is copied into the clip, as SelectClipRgn does.
    int SelectObject(CRgn* pRgn);
    // Plain handles such as HPEN or HFONT end up here, since they convert to void* but not to a
    // CPen or CFont pointer. The result is an untyped handle that the caller casts back.
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // The returned number is what RestoreDC takes, so keep it until the matching restore.
    int SaveDC();
    BOOL RestoreDC(int nSavedDC);

    // Attributes
    COLORREF GetBkColor() const;
    // Returns a colour as the other colour setters do, so a caller can hold on to the old value
    // and set it again after drawing.
    COLORREF SetBkColor(COLORREF crColor);
    int GetBkMode() const;
    // Takes TRANSPARENT or OPAQUE.
    int SetBkMode(int nBkMode);
    COLORREF GetTextColor() const;
    COLORREF SetTextColor(COLORREF crColor);
    UINT GetTextAlign() const;
    // Takes the TA_ flags combined with |, one horizontal and one vertical choice; see TA_CENTER
    // for how to test them.
    UINT SetTextAlign(UINT nFlags);
    int GetROP2() const;
    int SetROP2(int nDrawMode);
    int GetStretchBltMode() const;
    int SetStretchBltMode(int nStretchMode);
    int GetPolyFillMode() const;
    int SetPolyFillMode(int nPolyFillMode);
    COLORREF GetDCBrushColor() const;
    // This colour belongs to the context and not to a brush object: it shows when the stock
    // DC_BRUSH is selected. SetDCPenColor does the same for DC_PEN.
    COLORREF SetDCBrushColor(COLORREF crColor);
    COLORREF GetDCPenColor() const;
    COLORREF SetDCPenColor(COLORREF crColor);
    int GetMapMode() const;
    int SetMapMode(int nMapMode);
    int SetTextCharacterExtra(int nCharExtra);
    int GetTextCharacterExtra() const;

    // Coordinates
    CPoint GetViewportOrg() const;
    // Device position is logical position minus window origin plus viewport origin. With viewport
    // origin (30, 10) and window origin (5, 5), logical (20, 20) lands on device (45, 25).
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint GetWindowOrg() const;
    // Moves the picture the opposite way from SetViewportOrg, because the window origin is
    // subtracted: raising x by 5 shifts the drawing 5 pixels to the left.
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint OffsetWindowOrg(int nWidth, int nHeight);
    // The default count suits a single point. For an array the count must be given, or only the
    // first point is covered.
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    void DPtoLP(LPRECT lpRect) const;
    // Empty on purpose: the mapping only moves the origin and never scales, so a size of 10 by 20
    // is the same in both spaces. A scaling map mode would need a real conversion here and in
    // LPtoDP.
    void DPtoLP(LPSIZE) const {}
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
    void LPtoDP(LPRECT lpRect) const;
    void LPtoDP(LPSIZE) const {}

    // Clipping (the clip lives in device coordinates, as on Windows)
    int GetClipBox(LPRECT lpRect) const;
    // The region is taken in device coordinates, so one built from logical positions has to be
    // moved first. With a viewport origin of (30, 10), logical x 0 to 100 is device x 30 to 130.
    int SelectClipRgn(CRgn* pRgn);
    // The mode is one of the RGN_ combinations and says how the region joins the present clip:
    // RGN_AND narrows it, RGN_COPY replaces it.
    int SelectClipRgn(CRgn* pRgn, int nMode);
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    // Reads all four sides at once, so the rectangle pointer must not be null. The other inline
    // LPCRECT overloads in this class have the same precondition.
    int IntersectClipRect(LPCRECT lpRect) { return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT lpRect) { return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    int OffsetClipRgn(int x, int y);
    BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
    BOOL RectVisible(LPCRECT lpRect) const;
    int GetClipRgn(CRgn* pRgn) const;

    // Lines
    CPoint GetCurrentPosition() const;
    // The current position is state of the context shared by MoveTo, LineTo and PolylineTo, so the
    // order of these calls decides what is drawn.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Polyline(const POINT* lpPoints, int nCount);
    BOOL PolylineTo(const POINT* lpPoints, int nCount);
    // The points of all the lines lie one after another, and nCount is the number of lines, not of
    // points. With lpPolyPoints {3, 2} and nCount 2, five points are read: the first three form
    // one line and the last two another.
    BOOL PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount);
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    // Shapes and fills
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void InvertRect(LPCRECT lpRect);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // The edge comes from the BDR_ or EDGE_ values and the sides from the BF_ flags. The rectangle
    // is not const because BF_ADJUST asks for it to be shrunk to the area inside the edge.
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    void DrawFocusRect(LPCRECT lpRect);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    // The point is a size, not a position: x and y are the width and height of the ellipse that
    // rounds the corners.
    BOOL RoundRect(LPCRECT lpRect, POINT point) { return RoundRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y); }
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    // Counts are INT here but DWORD in PolyPolyline, so one count array cannot serve both calls
    // without a cast.
    BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
    BOOL PaintRgn(CRgn* pRgn);
    BOOL InvertRgn(CRgn* pRgn);
    // A context over a picture reads its own pixels; one over a window depends on the reader given
    // to SetDeviceReader, and without it the read fails.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
    // CLR_INVALID has all 32 bits set while an RGB value keeps its top byte zero, so even white,
    // 0x00FFFFFF, counts as success.
    BOOL SetPixelV(int x, int y, COLORREF crColor) { return SetPixel(x, y, crColor) != CLR_INVALID; }
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }

    // Block transfers
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    // Coordinates of the source are logical in pSrcDC, not in this context. The source pixels must
    // be readable, under the same condition as for GetPixel.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    // clrTransparent is a COLORREF passed as UINT; source pixels of that colour leave the
    // destination as it was.
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, UINT clrTransparent);
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
    // pMesh is untyped because dwMode decides what it points to: GRADIENT_RECT records for the two
    // rectangle modes, GRADIENT_TRIANGLE records for the triangle mode. nMeshElements counts those
    // records, not vertices.
    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode);

    // Text
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    // Passes the string's own length, so the text is measured by its stored size and not by a
    // search for a terminator.
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths)
    {
        return ExtTextOut(x, y, nOptions, lpRect, str, str.GetLength(), lpDxWidths);
    }
    // Returns the height of the text; with DT_CALCRECT draws nothing and
    // widens or lowers the rectangle to what the text needs.
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    int DrawTextEx(LPTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat, void* lpDTParams)
    {
        (void)lpDTParams;
        // The extra parameters are dropped, so tab widths or margins set there have no effect, and
        // the text goes on as const. The result is that of DrawText with the same format.
        return DrawText(lpszString, nCount, lpRect, nFormat);
    }
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    // Same result as GetTextExtent, so code that uses either one gets consistent widths.
    CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
    // Meant for finding where to break a text. For five characters of 10 pixels each and
    // nMaxExtent 35, the fit is 3, and the running widths in alpDx begin 10, 20, 30.
    BOOL GetTextExtentExPoint(LPCTSTR lpszString, int nCount, int nMaxExtent, LPINT lpnFit, LPINT alpDx,
                              LPSIZE lpSize) const;
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
    int GetTextFace(int nCount, LPTSTR lpszFacename) const;
    int GetTextFace(CString& rString) const;

protected:
    // Opens the protected AttachNewHandle to VelDcAccess without making it public for every user
    // of a context.
    friend struct VelDcAccess;
    void AttachNewHandle(HDC h);
};

// The Windows functions over device-context handles.
HDC CreateCompatibleDC(HDC hdc);
// These take bare handles, so they also serve contexts that have no CDC object of their own.
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt);
// Unlike the CDC member, the count has no default and must be passed even for one point.
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
int GetClipBox(HDC hdc, LPRECT lprect);
int SelectClipRgn(HDC hdc, HRGN hrgn);
// Same RGN_ modes as the two-argument CDC::SelectClipRgn.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetDeviceCaps(HDC hdc, int index);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL InvertRect(HDC hDC, const RECT* lprc);
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
// As with CDC::GradientFill, ulMode must match the record type behind pMesh.
BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, void* pMesh, ULONG nMesh, ULONG ulMode);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// An inline function instead of a macro for the unsuffixed name, so the preprocessor does not
// rename CDC::TextOut. The other unsuffixed text functions below follow the same pattern.
inline BOOL TextOut(HDC hdc, int x, int y, LPCWSTR lpString, int c) { return TextOutW(hdc, x, y, lpString, c); }
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);
inline BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx)
{
    return ExtTextOutW(hdc, x, y, options, lprect, lpString, c, lpDx);
}
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
inline int DrawText(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    return DrawTextW(hdc, lpchText, cchText, lprc, format);
}
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
inline BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    return GetTextExtentPoint32W(hdc, lpString, c, psizl);
}
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRIC lptm);
inline BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm) { return GetTextMetricsW(hdc, lptm); }
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
