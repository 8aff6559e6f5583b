// A product dialog made the way the system's dialogs are: a template in code,
// an owner-drawn save button bound by subclassing, edits, a combo box, a
// date picker, a report list with a context menu. Run modally and answered by
// a script, then its picture is checked and saved.
#include "UiTest.h"

#include <QImage>
#include <QWidget>

using namespace vel::testing;

namespace {

enum {
    IDC_NAME_LABEL = 1000,
    IDC_NAME = 1001,
    IDC_PRICE = 1002,
    IDC_KIND = 1003,
    IDC_DATE = 1004,
    IDC_LIST = 1005,
    IDC_SAVE = 1006,
    ID_ROW_DELETE = 2001,
    ID_ROW_COPY = 2002,
    IDD_PRODUCT = 3001,
};

const COLORREF kSaveFace = RGB(230, 60, 40);

class SaveButton : public CButton {
public:
    // The template makes a plain button, and this turns it into an owner-drawn one when
    // OnInitDialog subclasses it. Button types are values in a shared bit field and not separate
    // flags, so the old type is cleared before the new one is set.
    void PreSubclassWindow() override { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        CDC* dc = CDC::FromHandle(dis->hDC);
        dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(160, 30, 20) : kSaveFace);
        CString text;
        GetWindowText(text);
        // Otherwise the text would be drawn on a box of the context's background colour, covering
        // part of the face.
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        CRect r(dis->rcItem);
        dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

// The constructor maps the notifications, OnInitDialog binds the members to the template's
// controls and fills them, and OnSave checks the name before it passes on to OnOK. The handlers
// log to events, so a test can check what happened and in which order.
class ProductDialog : public CDialog {
public:
    // These control members have no window until OnInitDialog subclasses the matching template
    // item, so they must not be used before that.
    CEdit m_name;
    CEdit m_price;
    CComboBox m_kind;
    CDateTimeCtrl m_date;
    CListCtrl m_list;
    SaveButton m_save;
    CFont m_font;
    // What OnOK read back.
    CString name, price, kind;
    COleDateTime date;
    int rows = 0;
    std::vector<std::string> events;

    ProductDialog() : CDialog(IDD_PRODUCT)
    {
        MapCommand(IDC_SAVE, &ProductDialog::OnSave);
        MapControl(CBN_SELCHANGE, IDC_KIND, &ProductDialog::OnKindChange);
        MapNotify(NM_RCLICK, IDC_LIST, &ProductDialog::OnListRightClick);
        MapNotify(NM_CLICK, IDC_LIST, &ProductDialog::OnListClick);
    }

    static void RegisterTemplate()
    {
        DialogTemplate t;
        t.caption = L"商品资料";
        t.rect = CRect(0, 0, 420, 330);
        t.inPixels = true;
        // The combo box's height of 156 includes its dropped list, which is why its rectangle
        // reaches over the list view starting at y 78. ES_NUMBER on the price makes the edit drop
        // typed characters that are not digits.
        t.items = {
            {L"STATIC", L"商品名称", IDC_NAME_LABEL, CRect(12, 14, 92, 34), WS_VISIBLE | SS_RIGHT},
            {L"EDIT", L"", IDC_NAME, CRect(100, 12, 260, 36), WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
            {L"EDIT", L"", IDC_PRICE, CRect(270, 12, 400, 36), WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER},
            {L"COMBOBOX", L"", IDC_KIND, CRect(100, 44, 260, 200), WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
            {L"SysDateTimePick32", L"", IDC_DATE, CRect(270, 44, 400, 68), WS_VISIBLE | WS_TABSTOP},
            {L"SysListView32", L"", IDC_LIST, CRect(12, 78, 400, 270), WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT},
            {L"BUTTON", L"保 存", IDC_SAVE, CRect(300, 282, 400, 314), WS_VISIBLE | WS_TABSTOP},
        };
        // Must run before DoModal, because the dialog object carries only the id IDD_PRODUCT.
        AfxRegisterDialogTemplate(IDD_PRODUCT, t);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_name.SubclassDlgItem(IDC_NAME, this);
        m_price.SubclassDlgItem(IDC_PRICE, this);
        m_kind.SubclassDlgItem(IDC_KIND, this);
        m_date.SubclassDlgItem(IDC_DATE, this);
        m_list.SubclassDlgItem(IDC_LIST, this);
        m_save.SubclassDlgItem(IDC_SAVE, this);
        // A member, because WM_SETFONT hands over only the handle and the controls go on using it,
        // so the font has to live as long as they do. The negative height asks for characters 12
        // units high, without the internal leading.
        m_font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, L"宋体");
        SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), 0);
        for (const wchar_t* k : {L"饮料", L"零食", L"日用品"}) m_kind.AddString(k);
        // Selecting from code sends no CBN_SELCHANGE, so events stays empty until the user picks
        // something.
        m_kind.SetCurSel(0);
        m_date.SetTime(COleDateTime(2024, 5, 1, 0, 0, 0));
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        m_list.InsertColumn(0, L"编号", LVCFMT_LEFT, 70);
        m_list.InsertColumn(1, L"名称", LVCFMT_LEFT, 180);
        m_list.InsertColumn(2, L"库存", LVCFMT_RIGHT, 80);
        const wchar_t* names[] = {L"矿泉水", L"薯片", L"牙刷"};
        for (int i = 0; i < 3; ++i) {
            // InsertItem creates the row and sets its first column. The other columns can be set
            // only once the row exists. The rows become P001 to P003 with stocks of 12, 24 and 36.
            m_list.InsertItem(i, (L"P00" + std::to_wstring(i + 1)).c_str());
            m_list.SetItemText(i, 1, names[i]);
            m_list.SetItemText(i, 2, std::to_wstring((i + 1) * 12).c_str());
        }
        m_name.SetFocus();
        // FALSE keeps the focus set just above. TRUE would let the dialog move it to its first tab
        // stop.
        return FALSE;
    }

    void OnKindChange() { events.push_back("kind"); }
    void OnListClick(NMHDR* h, LRESULT*)
    {
        events.push_back("row " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem));
    }
    void OnListRightClick(NMHDR* h, LRESULT*)
    {
        const int row = reinterpret_cast<NMITEMACTIVATE*>(h)->iItem;
        // The row is -1 when the click misses the items, and then there is nothing to copy or
        // delete.
        if (row < 0) return;
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, ID_ROW_COPY, L"复制");
        menu.AppendMenu(MF_STRING, ID_ROW_DELETE, L"删除");
        CPoint p;
        GetCursorPos(&p);
        // With TPM_RETURNCMD the chosen id is the return value and no WM_COMMAND is sent. A
        // dismissed menu returns 0, so that and the copy entry both leave the list as it is. The
        // position is in screen coordinates, as GetCursorPos gives it.
        if (menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, this) == ID_ROW_DELETE) {
            m_list.DeleteItem(row);
            events.push_back("deleted " + std::to_string(row));
        }
    }
    void OnSave()
    {
        if (m_name.GetWindowTextLength() == 0) {
            AfxMessageBox(L"请输入商品名称", MB_OK | MB_ICONWARNING);
            // Runs after the message box has closed, so the focus ends up in the empty field. The
            // return keeps the dialog open.
            m_name.SetFocus();
            return;
        }
        OnOK();
    }
    void OnOK() override
    {
        // The values are read before the base call ends the dialog, because the caller looks at
        // them after DoModal, when the controls are gone.
        m_name.GetWindowText(name);
        m_price.GetWindowText(price);
        m_kind.GetWindowText(kind);
        m_date.GetTime(date);
        rows = m_list.GetItemCount();
        CDialog::OnOK();
    }
};

class SampleDialogTest : public UiTest {};

// Counts the pixels that differ from the background by more than 120 over the three channels
// together. White on kSaveFace differs by 25 + 195 + 215 = 435 and counts, while faint shading
// does not. CRect's right and bottom lie outside it, hence the < in both loops.
int InkPixels(const QImage& img, const CRect& r, QColor background)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 120)
                ++n;
        }
    return n;
}

TEST_F(SampleDialogTest, ProductDialogBehavesAndPaints)
{
    ProductDialog::RegisterTemplate();
    ProductDialog dlg;
    ScriptedAnswers answers;
    QImage picture;
    // DoModal does not return until the dialog ends, so the script is handed over first and runs
    // while the dialog is open. It stores the picture in a variable outside the dialog, to be
    // checked afterwards.
    answers.Dialog([&](CDialog* d) {
        auto* p = static_cast<ProductDialog*>(d);
        // Saving without a name is refused with a message.
        Click(p->m_save.m_hWnd);
        EXPECT_EQ(::GetFocus(), p->m_name.m_hWnd);
        TypeText(p->m_name.m_hWnd, L"可乐");
        // The middle character is not a digit, so the field keeps "35", which is what dlg.price is
        // compared with.
        TypeText(p->m_price.m_hWnd, L"3元5");
        p->m_kind.SetFocus();
        // One step down from the first entry selects the second, which gives the single "kind"
        // event and the kind read back by OnOK.
        KeyPress(p->m_kind.m_hWnd, VK_DOWN);
        // A click on the second row, then its context menu deletes the third.
        CRect row;
        p->m_list.GetItemRect(1, &row, LVIR_BOUNDS);
        Click(p->m_list.m_hWnd, POINT{100, row.CenterPoint().y});
        p->m_list.GetItemRect(2, &row, LVIR_BOUNDS);
        Click(p->m_list.m_hWnd, POINT{100, row.CenterPoint().y}, true);
        // Lets short follow-up work finish first, so the picture does not catch the dialog halfway
        // through a change.
        EXPECT_TRUE(PumpUntilSettled(p->m_hWnd));
        picture = Grab(p->m_hWnd);
        // The name is filled in by now, so this second click passes the check in OnSave and ends
        // DoModal.
        Click(p->m_save.m_hWnd);
    });
    // Answers the warning raised by the script's first click. It is given after the script but
    // still before DoModal, which is when the script runs.
    answers.MessageBox(IDOK);
    // Position 1 is the delete entry, since the copy entry was appended first.
    answers.Menu([](HMENU menu, QWidget*) { return GetMenuItemID(menu, 1); });

    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answers.MessageTexts(), std::vector<CString>{CString(L"请输入商品名称")});
    EXPECT_EQ(dlg.name, CString(L"可乐"));
    EXPECT_EQ(dlg.price, CString(L"35"));
    EXPECT_EQ(dlg.kind, CString(L"零食"));
    EXPECT_EQ(dlg.date.GetYear(), 2024);
    EXPECT_EQ(dlg.date.GetMonth(), 5);
    EXPECT_EQ(dlg.rows, 2);
    // Rows count from 0, so the click on the second row is "row 1" and the deletion of the third
    // is "deleted 2". The refused save leaves no entry.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"kind", "row 1", "deleted 2"}));

    ASSERT_FALSE(picture.isNull());
    const std::string png = OutputFolder() + "/sample-product-dialog.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png), "PNG"));
    // The owner-drawn button shows its face, with its white caption on it.
    EXPECT_EQ(picture.pixelColor(305, 285), QColor(GetRValue(kSaveFace), GetGValue(kSaveFace), GetBValue(kSaveFace)));
    EXPECT_GT(InkPixels(picture, CRect(300, 282, 400, 314), QColor(GetRValue(kSaveFace), GetGValue(kSaveFace), GetBValue(kSaveFace))), 20);
    // The Chinese label is drawn: ink inside its box on the dialog's face.
    const QColor face = picture.pixelColor(5, 5);
    EXPECT_GT(InkPixels(picture, CRect(12, 14, 92, 34), face), 40);
    // The list shows its Chinese rows.
    EXPECT_GT(InkPixels(picture, CRect(90, 110, 260, 180), picture.pixelColor(390, 250)), 60);
}

} // namespace
