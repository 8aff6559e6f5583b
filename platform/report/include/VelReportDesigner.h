// The template designer: edits the template of one report object as the
// page prints, drawn by the engine's own renderer. Click selects, drag moves,
// the handles resize, arrow keys nudge (with Shift they resize), Delete
// removes; a palette adds elements and a panel sets their properties, the
// band heights and the paper. Edits stay in the designer until Commit puts
// them into the report. Events (platform/report/README.md): 7 asks the host
// to save (Ctrl+S or the save button), 6 tells it the edits were dropped.
#pragma once

#include "AfxWin.h"
#include "Button.h"
#include "ComboBox.h"
#include "Edit.h"
#include "ReportTemplate.h"
#include "Static.h"

#include <functional>
#include <memory>
#include <vector>

class CVelReport;
class QRectF;

class CVelReportDesigner : public CWnd {
public:
    // Buttons of the palette and the tool row.
    enum Command {
        CmdAddText = 101, CmdAddField, CmdAddPicture, CmdAddLine, CmdAddRect, CmdAddBarcode,
        CmdDelete = 110, CmdSave = 111, CmdDiscard = 112,
    };
    // The property panel's controls.
    enum Property {
        PropBand = 200, PropBandHeight, PropText, PropField, PropFormat, PropFontFamily, PropFontSize, PropBold,
        PropAlign, PropLineWidth, PropX, PropY, PropW, PropH, PropFile, PropPaper, PropPaperWidth, PropPaperHeight,
        PropOrientation,
    };
    // Bands in print order, as Template::Bands lists them.
    enum Band { BandReportHeader, BandPageHeader, BandDetail, BandPageFooter, BandReportFooter, BandCount };
    // What is selected: an element of a band, a column of the detail grid,
    // or only a band (item and column -1).
    struct Selection {
        int band = BandReportHeader;
        int item = -1;
        int column = -1;
        bool operator==(const Selection&) const = default;
    };

    CVelReportDesigner();
    ~CVelReportDesigner() override;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    // The report whose template is edited; its template is loaded at once.
    void AttachReport(CVelReport* report);
    CVelReport* GetReport() const { return m_report; }
    // Puts the edits into the report (CVelReport::SetTemplate).
    void Commit();
    // Drops the edits and shows the report's template again.
    void Reload();
    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL modified) { m_modified = modified != FALSE; }
    // Events 6 and 7 go here, with their number.
    void SetEventHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

    // The template as edited so far.
    const vel::report::Template& GetTemplate() const { return m_t; }
    Selection GetSelection() const { return m_sel; }
    void Select(const Selection& sel);
    // Where an element or a grid column shows, in the canvas's client
    // co-ordinates (empty when it is not on the page).
    CRect ItemRect(int band, int item) const;
    CRect ColumnRect(int column) const;
    // The drawing surface: mouse and keys of the page go there.
    CWnd* Canvas() const;
    // Pixels per millimetre on the canvas.
    double Scale() const { return m_k; }
    // What pressing a palette or tool button does.
    void DoCommand(int id);

private:
    class PageCanvas;
    friend class PageCanvas;
    struct Hit;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;

    void CreateControls();
    void LayOut(int cx, int cy);
    void Fill();        // the panel from the selection
    void Apply(UINT id); // a panel control changed
    void Changed();     // after an edit: modified, drawn again
    void Fire(int event);
    void AddItem(vel::report::ItemKind kind);
    void DeleteSelection();
    void Nudge(int dx, int dy, bool resize);

    // The page as the canvas shows it.
    void Paint(CDC& dc);
    void PrepareView();
    Hit HitTest(CPoint pt) const;
    void MouseDown(CPoint pt);
    void MouseMove(CPoint pt, bool buttonDown);
    void MouseUp();
    bool KeyDown(UINT vk);
    vel::report::Item* SelectedItem();
    vel::report::Band& BandAt(int band);
    double BandTop(int band) const; // millimetres from the page's top; <0 when not placed
    QRectF ItemRectMm(int band, const vel::report::Item& it) const;
    CRect ToPixels(const QRectF& mm) const;

    CVelReport* m_report = nullptr;
    vel::report::Template m_t;
    Selection m_sel;
    bool m_modified = false;
    bool m_filling = false;
    std::function<void(int)> m_handler;

    // The drawing: a report object of its own holding one sample record.
    std::unique_ptr<CVelReport> m_view;
    std::vector<double> m_bandTop;           // per band
    double m_gridTop = -1, m_gridRowTop = -1; // grid title and row, millimetres
    double m_pageW = 0, m_pageH = 0;
    double m_k = 2;
    int m_scroll = 0;

    // Dragging.
    enum class DragMode { None, Move, Resize };
    DragMode m_drag = DragMode::None;
    int m_handle = -1;
    CPoint m_from;
    vel::report::Item m_before;
    bool m_moved = false;

    std::unique_ptr<PageCanvas> m_canvas;
    CFont m_font;
    std::vector<std::unique_ptr<CButton>> m_buttons;
    std::vector<std::unique_ptr<CStatic>> m_labels;
    std::vector<CWnd*> m_rowControls; // beside each label
    CComboBox m_band, m_field, m_align, m_paper, m_orientation;
    CEdit m_bandHeight, m_text, m_format, m_fontFamily, m_fontSize, m_lineWidth, m_x, m_y, m_w, m_h, m_file,
        m_paperWidth, m_paperHeight;
    CButton m_bold;
};
