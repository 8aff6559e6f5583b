// The template designer, driven with the mouse and keyboard as a user does.
#include "ReportTemplate.h"
#include "SpreadsheetFile.h"
#include "UiTest.h"
#include "VelReport.h"
#include "VelReportDesigner.h"
#include "VelTest.h"

#include "CommCtrl.h"
#include "ProgramFolder.h"

#include <QImage>

#include <functional>
#include <memory>

using namespace vel::report;
using vel::testing::Click;
using vel::testing::Drag;
using vel::testing::KeyPress;

namespace {

// A bill: a title, the bill code and a box in the header, a grid of two
// columns, a total and the page number.
Template Bill()
{
    // Each call builds a fresh, equal template, so a test can change its copy and compare. The
    // tests address elements by index: in the report header 0 is the title, 1 the bill code and 2
    // the box, and in the report footer 0 is the total. Inserting an element before these shifts
    // the indices they use.
    Template t;
    t.title = L"销售单";
    t.fields = {{L"BillCode", FieldText, L""}, {L"SaleContent", FieldText, L""}, {L"SaleAmount", FieldCurrency, L""}};
    t.reportHeader.height = 30;
    t.reportHeader.items = {
        Item{.kind = ItemKind::Text, .w = 190, .h = 10, .text = L"销售单", .align = AlignCenter,
             .font = {L"", 16, true}},
        Item{.kind = ItemKind::Field, .x = 10, .y = 14, .w = 80, .h = 7, .text = L"单据编号：", .field = L"BillCode"},
        Item{.kind = ItemKind::Rect, .x = 120, .y = 12, .w = 60, .h = 14},
    };
    // The columns are 100 and 50 wide; the tests address them as 0 and 1.
    Grid g;
    g.columns = {{L"货品名称", L"货品名称", L"SaleContent", 100, AlignLeft, L""},
                 {L"金额", L"金额", L"SaleAmount", 50, AlignRight, L"0.00"}};
    t.grid = g;
    t.reportFooter.height = 12;
    t.reportFooter.items = {Item{.kind = ItemKind::Sum, .x = 100, .y = 2, .w = 80, .h = 7, .text = L"合计：",
                                 .field = L"SaleAmount", .format = L"0.00"}};
    t.pageFooter.height = 8;
    t.pageFooter.items = {Item{.kind = ItemKind::PageNumber, .y = 1, .w = 190, .h = 6, .text = L"第{page}页/共{pages}页"}};
    return t;
}

// A top-level window that gives the designer a parent; its size equals the rectangle the designer
// is created with.
class Host : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, L"模板设计", WS_POPUP | WS_VISIBLE, 0, 0, 820, 580, nullptr, nullptr); }
};

// Sets up a designer attached to a report that holds the bill, with real windows for the input
// helpers to act on. The designer edits its own template, and the report changes only on a commit
// or a direct SetTemplate, so both sides can be compared.
class ReportDesigner : public vel::testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_folder = vel::testing::MakeTempFolder("designer");
        // Points the program folder at a temporary one for the length of the test; TearDown resets
        // it before the tree is removed.
        vel::SetProgramFolder(CString(m_folder.c_str()));
        // The report gets its template before it is attached, because the first test clicks
        // elements without calling Reload.
        m_report.SetTemplate(Bill());
        ASSERT_TRUE(m_host.Make());
        ASSERT_TRUE(m_designer.Create(CRect(0, 0, 820, 580), &m_host, 1089));
        m_designer.AttachReport(&m_report);
        m_designer.SetEventHandler([this](int e) { m_events.push_back(e); });
        // Waits for the windows to settle, since the tests go on to read element rectangles and
        // pixels.
        ASSERT_TRUE(vel::testing::PumpUntilSettled(m_designer.m_hWnd));
    }
    void TearDown() override
    {
        // The child goes before its parent window.
        m_designer.DestroyWindow();
        m_host.DestroyWindow();
        vel::ResetProgramFolder();
        vel::testing::RemoveTree(m_folder);
        UiTest::TearDown();
    }
    HWND Canvas() const { return m_designer.Canvas()->m_hWnd; }
    HWND Control(int id) const { return m_designer.GetDlgItem(id)->m_hWnd; }
    static POINT Center(const CRect& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Clicks an element of a band on the page.
    void ClickItem(int band, int item)
    {
        // The rectangle is in the canvas's own coordinates, as the click is sent to the canvas. An
        // empty one would send the click to a meaningless point. A failed ASSERT here leaves only
        // this helper, not the calling test.
        const CRect r = m_designer.ItemRect(band, item);
        ASSERT_FALSE(r.IsRectEmpty());
        Click(Canvas(), Center(r));
    }
    // Replaces the text of a panel edit by typing.
    void TypeInto(int id, const std::wstring& text)
    {
        // The click puts the focus in the edit, and selecting 0 to -1 marks all of its text, so
        // the first typed character replaces the old contents instead of adding to them.
        Click(Control(id));
        ::SendMessage(Control(id), EM_SETSEL, 0, -1);
        vel::testing::TypeText(Control(id), text);
    }

    std::string m_folder;
    CVelReport m_report;
    Host m_host;
    // Declared after the report and the host, so it is destroyed before them; it was handed a
    // pointer to each.
    CVelReportDesigner m_designer;
    // Event codes in order of arrival. Tests compare the whole list, so a missing or doubled event
    // fails.
    std::vector<int> m_events;
};

using Band_ = CVelReportDesigner::Band;

TEST_F(ReportDesigner, ClickSelectsAndThePictureShowsTheHandles)
{
    ClickItem(Band_::BandReportHeader, 1);
    EXPECT_EQ((CVelReportDesigner::Selection{Band_::BandReportHeader, 1, -1}), m_designer.GetSelection());
    // The panel shows what was picked.
    CString text;
    m_designer.GetDlgItem(CVelReportDesigner::PropText)->GetWindowText(text);
    EXPECT_EQ(CString(L"单据编号："), text);
    const std::string png = vel::testing::OutputFolder() + "/ReportDesigner.png";
    ASSERT_TRUE(vel::testing::GrabToPng(m_host.m_hWnd, png));
    // The selection's handles are drawn in their blue on the white page.
    const QImage shot = vel::testing::Grab(Canvas());
    // The corner of this rectangle is the handle's centre: the outline shows 3 pixels to the left
    // of it and the white inside at the corner itself.
    const CRect r = m_designer.ItemRect(Band_::BandReportHeader, 1);
    // The bottom-right handle: a small square around the corner.
    EXPECT_EQ(QColor(40, 90, 200), shot.pixelColor(r.right - 3, r.bottom)) << "the handle's left side";
    EXPECT_EQ(QColor(Qt::white), shot.pixelColor(r.right, r.bottom)) << "the handle's inside";
    EXPECT_EQ(QColor(Qt::white), shot.pixelColor(r.right + 40, r.bottom + 20)) << "the page";
    // Nothing picked: no handles.
    Click(Canvas(), POINT{3, 3});
    EXPECT_EQ(-1, m_designer.GetSelection().item);
    // The same pixel as before, so the handle must have been erased from the picture, not just
    // dropped from the selection.
    EXPECT_NE(QColor(40, 90, 200), vel::testing::Grab(Canvas()).pixelColor(r.right - 3, r.bottom));
}


// Every edit of the mouse, the keys, the palette and the panel, and the two
// events: the template afterwards is the bill with that one change.
TEST_F(ReportDesigner, EditsAndEvents)
{
    using D = CVelReportDesigner;
    const int RH = Band_::BandReportHeader, RF = Band_::BandReportFooter;
    // One row of the table: act drives the user interface, expect turns a fresh bill into the
    // template that should result, and events and modified state what the designer must have
    // reported by then.
    struct Case {
        const char* what;
        std::function<void()> act;
        // Receives the actual template too. Where a result depends on pixels, expect checks it
        // within a tolerance and copies it into want, so the exact comparison afterwards still
        // covers everything else.
        std::function<void(Template& want, const Template& got)> expect;
        std::vector<int> events;
        bool modified;
    };
    // Takes the actual value first, the reverse of EXPECT_NEAR. The tolerance is in millimetres
    // and leaves room for drags made in whole pixels.
    auto near = [](double got, double want) { EXPECT_NEAR(want, got, 0.11); };
    std::vector<Case> cases = {
        {"arrow keys nudge by half a millimetre",
         [&] {
             ClickItem(RH, 1);
             KeyPress(Canvas(), VK_RIGHT);
             KeyPress(Canvas(), VK_DOWN);
         },
         [](Template& w, const Template&) {
             w.reportHeader.items[1].x = 10.5;
             w.reportHeader.items[1].y = 14.5;
         },
         {}, true},
        {"Shift and an arrow resize",
         [&] {
             ClickItem(RH, 2);
             KeyPress(Canvas(), VK_RIGHT, true);
             KeyPress(Canvas(), VK_UP, true);
         },
         [](Template& w, const Template&) {
             // Right widens the box from 60 to 60.5 and Up lowers its height from 14 to 13.5; its
             // position stays.
             w.reportHeader.items[2].w = 60.5;
             w.reportHeader.items[2].h = 13.5;
         },
         {}, true},
        {"a drag moves the element",
         [&] {
             // No click comes first: the drag itself has to pick the element. It starts at the
             // centre, away from the handles on the border.
             const CRect r = m_designer.ItemRect(RH, 1);
             const POINT c = Center(r);
             Drag(Canvas(), c, POINT{c.x + 40, c.y + 20});
         },
         [&](Template& w, const Template& g) {
             // Scale is pixels per millimetre: at 4, a drag of 40 by 20 pixels is 10 by 5 mm and
             // takes the element from 10, 14 to 20, 19.
             const double k = m_designer.Scale();
             near(g.reportHeader.items[1].x, 10 + 40 / k);
             near(g.reportHeader.items[1].y, 14 + 20 / k);
             w.reportHeader.items[1].x = g.reportHeader.items[1].x;
             w.reportHeader.items[1].y = g.reportHeader.items[1].y;
         },
         {}, true},
        {"the bottom-right handle resizes",
         [&] {
             // The element must be picked first, because handles exist only for the selection.
             ClickItem(RH, 2);
             const CRect r = m_designer.ItemRect(RH, 2);
             Drag(Canvas(), POINT{r.right, r.bottom}, POINT{r.right + 30, r.bottom + 10});
         },
         [&](Template& w, const Template& g) {
             const double k = m_designer.Scale();
             near(g.reportHeader.items[2].w, 60 + 30 / k);
             near(g.reportHeader.items[2].h, 14 + 10 / k);
             w.reportHeader.items[2].w = g.reportHeader.items[2].w;
             w.reportHeader.items[2].h = g.reportHeader.items[2].h;
         },
         {}, true},
        {"the left handle moves the left edge only",
         [&] {
             ClickItem(RH, 2);
             const CRect r = m_designer.ItemRect(RH, 2);
             const int cy = (r.top + r.bottom) / 2;
             Drag(Canvas(), POINT{r.left, cy}, POINT{r.left + 20, cy});
         },
         [&](Template& w, const Template& g) {
             const Item& it = g.reportHeader.items[2];
             near(it.x, 120 + 20 / m_designer.Scale());
             // The right edge must stay at 120 + 60 = 180: at 4 pixels per millimetre the left
             // edge moves to 125 and the width shrinks to 55.
             near(it.x + it.w, 180);
             w.reportHeader.items[2].x = it.x;
             w.reportHeader.items[2].w = it.w;
         },
         {}, true},
        {"Delete removes the element",
         [&] {
             ClickItem(RH, 1);
             KeyPress(Canvas(), VK_DELETE);
         },
         [](Template& w, const Template&) { w.reportHeader.items.erase(w.reportHeader.items.begin() + 1); }, {},
         true},
        {"Delete removes a picked grid column; the other keeps its width",
         [&] {
             Click(Canvas(), Center(m_designer.ColumnRect(0)));
             KeyPress(Canvas(), VK_DELETE);
         },
         [](Template& w, const Template&) { w.grid->columns.erase(w.grid->columns.begin()); }, {}, true},
        {"typing in the panel changes the element's text",
         [&] {
             ClickItem(RH, 1);
             TypeInto(D::PropText, L"票据号：");
         },
         [](Template& w, const Template&) { w.reportHeader.items[1].text = L"票据号："; }, {}, true},
        {"a width typed for a grid column",
         [&] {
             Click(Canvas(), Center(m_designer.ColumnRect(1)));
             TypeInto(D::PropW, L"62.5");
         },
         [](Template& w, const Template&) { w.grid->columns[1].width = 62.5; }, {}, true},
        {"a band height typed",
         [&] {
             // Picking the total is what brings its band's height into the panel. The band grows
             // from 12 to 20 and the total itself stays as it was.
             ClickItem(RF, 0);
             TypeInto(D::PropBandHeight, L"20");
         },
         [](Template& w, const Template&) { w.reportFooter.height = 20; }, {}, true},
        {"a pasted position that is no length on paper is left out",
         [&] {
             // The text is set in one step, as a paste would do, not key by key. 1e300 reads as a
             // number but is refused, so x stays 10 and the designer doesn't count as modified.
             ClickItem(RH, 1);
             ::SetWindowText(Control(D::PropX), L"1e300");
         },
         [](Template&, const Template&) {}, {}, false},
        {"landscape picked",
         [&] {
             ::SetFocus(Control(D::PropOrientation));
             // The focus is set directly rather than by a click, and one Down moves the choice to
             // landscape, stored as 2.
             KeyPress(Control(D::PropOrientation), VK_DOWN);
         },
         [](Template& w, const Template&) { w.orientation = 2; }, {}, true},
        {"Ctrl+S on the page asks to save and keeps the edit",
         [&] {
             ClickItem(RH, 1);
             KeyPress(Canvas(), VK_LEFT);
             KeyPress(Canvas(), 'S', false, true);
         },
         [](Template& w, const Template&) { w.reportHeader.items[1].x = 9.5; }, {EventDesignerSave}, true},
        {"Ctrl+S in a panel edit asks to save and types nothing",
         [&] {
             ClickItem(RH, 1);
             Click(Control(D::PropText));
             // An S that reached the edit would change the element's text and fail both the
             // template comparison and the modified check.
             KeyPress(Control(D::PropText), 'S', false, true);
         },
         [](Template&, const Template&) {}, {EventDesignerSave}, false},
        {"the save button",
         [&] { Click(Control(D::CmdSave)); },
         [](Template&, const Template&) {}, {EventDesignerSave}, false},
        {"discarding goes back to the report's template",
         [&] {
             // A real edit comes first, so the discard has something to undo. The handler only
             // records the event, so the designer itself must bring the template back and clear
             // the modified flag.
             ClickItem(RH, 1);
             KeyPress(Canvas(), VK_DELETE);
             Click(Control(D::CmdDiscard));
         },
         [](Template&, const Template&) {}, {EventDesignerDiscard}, false},
    };
    // The palette: each kind joins the band of the element picked, selected.
    const struct {
        // The field is the binding a new element should start with: BillCode, the first in the
        // bill's list, for the kinds that show data, and none for the others.
        int cmd;
        ItemKind kind;
        const wchar_t* field;
    } kPalette[] = {{D::CmdAddText, ItemKind::Text, L""},       {D::CmdAddField, ItemKind::Field, L"BillCode"},
                    {D::CmdAddPicture, ItemKind::Picture, L""}, {D::CmdAddLine, ItemKind::Line, L""},
                    {D::CmdAddRect, ItemKind::Rect, L""},       {D::CmdAddBarcode, ItemKind::Barcode, L"BillCode"}};
    // The lambdas run after this loop has ended, so they capture p by value; the variables
    // captured by reference live until the end of the test.
    for (const auto& p : kPalette)
        cases.push_back({"a palette button adds its kind",
                         [&, p] {
                             ClickItem(RF, 0);
                             Click(Control(p.cmd));
                         },
                         [&, p](Template& w, const Template& g) {
                             // A failure here leaves only the lambda. The wanted template then
                             // lacks the new element, so the comparison in the main loop fails as
                             // well.
                             ASSERT_EQ(2u, g.reportFooter.items.size());
                             const Item& added = g.reportFooter.items.back();
                             EXPECT_EQ(p.kind, added.kind);
                             EXPECT_EQ(p.field, added.field);
                             EXPECT_GT(added.w, 0);
                             // The band may have to grow to hold the new element, so its height is
                             // checked against the element and then copied, like the element's own
                             // size and position.
                             EXPECT_GE(g.reportFooter.height, added.h);
                             EXPECT_EQ((D::Selection{RF, 1, -1}), m_designer.GetSelection());
                             w.reportFooter.items.push_back(added);
                             w.reportFooter.height = g.reportFooter.height;
                         },
                         {}, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the edits of the previous case. As no case commits, the report still holds the
        // bill and each case starts from it.
        m_designer.Reload();
        // Cleared after the reload, so only events caused by the case itself are counted.
        m_events.clear();
        c.act();
        ASSERT_TRUE(vel::testing::PumpUntilSettled(m_designer.m_hWnd));
        Template want = Bill();
        const Template got = m_designer.GetTemplate();
        // Must run before the comparison, because it fills in the wanted template.
        c.expect(want, got);
        // Comparing the written form checks everything WriteTemplate stores at once, so an
        // unintended side change shows up too.
        EXPECT_EQ(WriteTemplate(want), WriteTemplate(got));
        EXPECT_EQ(c.events, m_events);
        EXPECT_EQ(c.modified, m_designer.IsModified() != FALSE);
        EXPECT_EQ(WriteTemplate(Bill()), WriteTemplate(m_report.GetTemplate())) << "the report waits for the commit";
    }
}

// Commit puts the edits into the report; Reload shows what the report holds.
TEST_F(ReportDesigner, CommitAndReload)
{
    ClickItem(Band_::BandReportHeader, 1);
    TypeInto(CVelReportDesigner::PropText, L"票据号：");
    // The same text edit serves both kinds of selection: with a column picked it changes the
    // column's title instead of an element's text.
    Click(Canvas(), Center(m_designer.ColumnRect(1)));
    TypeInto(CVelReportDesigner::PropText, L"销售金额");
    m_designer.Commit();
    EXPECT_EQ(WriteTemplate(m_designer.GetTemplate()), WriteTemplate(m_report.GetTemplate()));
    EXPECT_EQ(L"票据号：", m_report.GetTemplate().reportHeader.items[1].text);
    // Saved and loaded again, it is the same template, and exports with the
    // column's new title.
    const std::string path = m_folder + "/销售单.grf";
    ASSERT_TRUE(m_report.SaveToFile(CString(path.c_str())));
    CVelReport again;
    ASSERT_TRUE(again.LoadFromFile(CString(path.c_str())));
    EXPECT_EQ(WriteTemplate(m_designer.GetTemplate()), WriteTemplate(again.GetTemplate()));
    // Append opens a new record, the field values go into it, and Post completes it, so the values
    // have to be set between the two.
    again.Recordset()->Append();
    again.FieldByName(L"SaleContent")->SetText(L"苹果");
    again.FieldByName(L"SaleAmount")->SetNumber(7.5);
    again.Recordset()->Post();
    const std::string xls = m_folder + "/out.xls";
    ASSERT_TRUE(again.ExportDirect(1, CString(xls.c_str())));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(xls, book));
    const vel::office::Sheet& sheet = book.sheets.at(0);
    // Row 1 holds the column titles and row 2 the record appended above. The second title is the
    // one typed in the designer, which shows that it survived commit, save, load and export.
    EXPECT_EQ(L"货品名称", sheet.At(1, 1)->text);
    EXPECT_EQ(L"销售金额", sheet.At(1, 2)->text);
    EXPECT_DOUBLE_EQ(7.5, sheet.At(2, 2)->number);
    Template other = Bill();
    other.title = L"另一张";
    // Changes the report behind the designer's back; the reload then has to show the new template
    // and leave no pending edit.
    m_report.SetTemplate(other);
    m_designer.Reload();
    EXPECT_EQ(WriteTemplate(other), WriteTemplate(m_designer.GetTemplate()));
    EXPECT_FALSE(m_designer.IsModified());
}


// An edited template put in place keeps the records the program appended,
// each value with its field, whatever fields the edit added or dropped.
TEST(ReportCommit, RecordsFollowTheirFieldsByName)
{
    CVelReport r;
    r.SetTemplate(Bill());
    r.Recordset()->Append();
    r.FieldByName(L"BillCode")->SetText(L"XS-1");
    r.FieldByName(L"SaleAmount")->SetNumber(12.5);
    r.Recordset()->Post();
    Template edited = Bill();
    // Memo takes the place of BillCode at the front, so the field count and the other positions
    // stay the same. If values were matched by position, Memo would wrongly show XS-1.
    edited.fields.erase(edited.fields.begin());
    edited.fields.insert(edited.fields.begin(), FieldDef{L"Memo", FieldText, L""});
    r.SetTemplate(edited);
    ASSERT_EQ(1u, r.Records().size());
    const CVelReport::Record& rec = r.Records()[0];
    // The amount 12.5 was stored as a number and is formatted only on reading, which gives 12.50.
    EXPECT_EQ(L"12.50", r.FieldText(&rec, L"SaleAmount", L"0.00"));
    EXPECT_EQ(L"", r.FieldText(&rec, L"Memo", L""));
    // Asking for a field that the template no longer has gives empty text, just as a new field
    // without a value does.
    EXPECT_EQ(L"", r.FieldText(&rec, L"BillCode", L""));
}

} // namespace
