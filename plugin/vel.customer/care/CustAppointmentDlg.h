// The service shop's appointments: one employee's day as 28 half-hour cells
// from 9:00 to 23:00 with the booked ones marked, the day's appointments
// with their reminder SMS, and the editor for a new or changed one.
#pragma once

#include "AfxWin.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrlNew.h"
#include "VelStatic.h"

#include <array>

class CCustAppointmentItemDlg;

// A list whose cells read back as shown.
class CApptList : public CVelListCtrlNew {
public:
    CString Text(int nRow, int nCol) const { return CellText(nRow, nCol); }
};

namespace vel::appointment {

constexpr int kCells = 28;
// Cell k (1 to 28) starts at 9:00 + 30·(k−1) minutes: the texts as stored.
CString StartText(int nCell);
CString EndText(int nCell);
// The cell of a start or end text; 0 for a text outside the lists.
int StartCell(const CString& text);
int EndCell(const CString& text);
// A time as the lists store it (full-width colon), typed with either colon.
CString StoredTime(CString text);
// A stored time as it is shown (a plain colon).
CString ShownTime(CString text);

} // namespace vel::appointment

class CCustAppointmentDlg : public CCustPluginDlg {
public:
    enum { IDD = 2065, IDC_DATE = 2065, IDC_QUERY = 2271, IDC_EMPLOYEES = 2273, IDC_CAPTION = 2289, IDC_NEW = 2000,
           IDC_LIST = 2093, IDC_DATE_LABEL = 2290, IDC_CELL_FIRST = 3001, IDC_HOUR_FIRST = 3101 };
    enum { COL_NO = 0, COL_TIME = 1, COL_CUST = 2, COL_TEL = 3, COL_REMARK = 4, COL_SMS = 5, COL_SEND = 6,
           COL_EDIT = 7, COL_DELETE = 8, COL_ID = 9, COL_COUNT = 10 };
    enum { EMP_NO = 0, EMP_NAME = 1, EMP_ID = 2 };
    static constexpr const wchar_t* kFreeImage = L"\\images\\customer\\appointment_normal.png";
    static constexpr const wchar_t* kBookedImage = L"\\images\\customer\\appointment_down.png";

    CCustAppointmentDlg();
    ~CCustAppointmentDlg() override;

    void Query();
    void NewAppointment();

    CApptList& Employees() { return m_emps; }
    CApptList& List() { return m_list; }
    CVelDateTime& Date() { return m_date; }
    CVelBtn& Cell(int nCell) { return m_cells[nCell - 1]; }
    CString Caption() const;
    CString Employee() const { return m_strEmp; }
    // The booked flag of cell 1 to 28.
    bool Booked(int nCell) const { return nCell >= 1 && nCell <= vel::appointment::kCells && m_booked[nCell - 1]; }
    // The picture a cell shows.
    CString CellImage(int nCell) const { return Booked(nCell) ? kBookedImage : kFreeImage; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Tip(const CString& text, int nMs = 1000);
    void LoadEmployees();
    void Layout(int cx, int cy);
    void PaintCells();
    void EditAppointment(int nID);
    void ShowSaved(const CCustAppointmentItemDlg& dlg);
    void DeleteRow(int nRow);
    void SendReminder(int nRow);
    CString PickedDate();
    LRESULT OnCellClick(WPARAM wParam, LPARAM);
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    CString m_strEmp;
    std::array<bool, vel::appointment::kCells> m_booked{};
    CFont m_captionFont;
    CVelStatic m_caption, m_dateLabel;
    std::array<CVelStatic, vel::appointment::kCells / 2> m_hours;
    CVelDateTime m_date;
    CVelBtn m_query, m_new;
    std::array<CVelBtn, vel::appointment::kCells> m_cells;
    CApptList m_emps, m_list;
};
