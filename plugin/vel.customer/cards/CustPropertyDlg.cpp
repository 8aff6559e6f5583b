/*
 * Builds a panel of input fields at run time from JSON documents stored for the customer and
 * writes the entered values back into the same documents. LoadFields creates a group of controls
 * per stored row on its first run and only refills them later; Layout then places them, and the
 * painting code draws section titles at the positions Layout left in rcLabel. A control is tied to
 * its JSON item by index alone: itemIDs[k] belongs to contents[k], with 0 where no control could
 * be made. Each group's strDataVal holds its document, which Layout reads for sizes and SaveFields
 * updates and stores.
 */
#include "CustPropertyDlg.h"

#include "CardCommon.h"
#include "CustPluginDlg.h"
#include "MemDC.h"
#include "Util.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelStatic.h"
#include "VelSubClassWnd.h"

using namespace vel::cards;

namespace {

// One counter for the generated controls of the process.
UINT g_nextID = 5000;

// Returns false for malformed text. Success does not mean an object, since a bare number or array
// parses too, so callers also test isObject before they look up members.
bool Parse(const CString& text, Json::Value& v)
{
    Json::CharReaderBuilder b;
    std::string errs;
    const std::string s = text.ToUtf8();
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    return r->parse(s.data(), s.data() + s.size(), &v, &errs);
}

// A member read as text; numbers that are not whole, arrays and objects give nothing.
CString Member(const Json::Value& obj, const char* key) { return JsonStr(obj, key); }

// Accepts a whole number or a string of digits and gives 0 for anything else, which Layout takes
// as "no size stored".
int SizeOf(const Json::Value& obj, const char* key)
{
    const Json::Value& v = obj.isObject() ? obj[key] : Json::Value::nullSingleton();
    if (v.isIntegral()) return static_cast<int>(v.asInt64());
    if (v.isString()) return static_cast<int>(std::wcstol(CString(v.asString()), nullptr, 10));
    return 0;
}

} // namespace

CCustPropertyDlg::CCustPropertyDlg() : CDialog(IDD)
{
    MapCommand(IDC_SAVE, &CCustPropertyDlg::SaveFields);
    MapMessage(MSG_DRAW_TITLES, &CCustPropertyDlg::OnDrawTitles);
    m_fontTitle.CreateFont(14, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_fontEdit.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CCustPropertyDlg::~CCustPropertyDlg() = default;

DialogTemplate CCustPropertyDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 520, 300);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CAPTION | WS_CLIPCHILDREN;
    t.caption = L"备忘资料";
    AddCtl(t, L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCustPropertyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"备忘资料");
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

// The child windows are destroyed before the objects that wrap them are released. Clearing
// m_groups as well makes a later LoadFields build the controls again instead of refilling IDs that
// no longer exist.
void CCustPropertyDlg::OnDestroy()
{
    for (auto& c : m_controls)
        if (c->GetSafeHwnd()) c->DestroyWindow();
    m_controls.clear();
    m_groups.clear();
    CDialog::OnDestroy();
}

BOOL CCustPropertyDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    // Enter saves from whichever field has the focus and goes no further, so it neither presses a
    // button nor closes the panel.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        SaveFields();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

CSize CCustPropertyDlg::GetSize()
{
    // The default applies while both sides are 0, that is until a stored document has supplied a
    // panel size.
    if (m_nWidth == 0 && m_nHeight == 0) {
        m_nWidth = 520;
        m_nHeight = 300;
    }
    return CSize(m_nWidth, m_nHeight);
}

// Returns the new control's ID, or 0 for an unknown type or a failed creation. Callers keep the 0
// in their lists so that later items do not shift.
UINT CCustPropertyDlg::CreateFieldControl(const CString& caption, const CString& type, const CString& values, int width,
                                          int height)
{
    const CRect rc(0, 0, width, height);
    std::unique_ptr<CWnd> ctl;
    const UINT id = g_nextID;
    if (type == L"checkbox") {
        auto box = std::make_unique<CVelCheckBox>();
        if (!box->Create(caption, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, rc, this, id)) return 0;
        box->SetCheck(static_cast<int>(std::wcstol(values, nullptr, 10)));
        ctl = std::move(box);
    } else if (type == L"edit") {
        auto edit = std::make_unique<CVelEdit>();
        if (!edit->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", values, WS_CHILD | WS_VISIBLE | ES_AUTOVSCROLL | WS_TABSTOP, rc, this,
                            id))
            return 0;
        edit->SetFont(&m_fontEdit);
        ctl = std::move(edit);
    } else if (type == L"static") {
        auto label = std::make_unique<CVelStatic>();
        if (!label->Create(caption, WS_CHILD | WS_VISIBLE, rc, this, id)) return 0;
        label->SetFont(&m_fontEdit);
        ctl = std::move(label);
    } else {
        return 0;
    }
    // Counted up only after success, so a failed creation leaves its number for the next control.
    ++g_nextID;
    // m_controls owns the object from here on; the groups refer to it by ID only.
    m_controls.push_back(std::move(ctl));
    return id;
}

void CCustPropertyDlg::LoadFields()
{
    struct Row {
        CString type, name, val;
    };
    std::vector<Row> rows;
    try {
        CppSQLite3Query q = m_bll.GetCustData(m_strCustName, m_strCustName.IsEmpty() ? 1 : 0);
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getStringField(L"DataType", L""), q.getStringField(L"DataName", L""),
                            q.getStringField(L"DataVal", L"")});
    } catch (CppSQLite3Exception&) {
    }
    // First load: the stored rows decide which controls exist. Once there are groups, the part
    // below changes only their values.
    if (m_groups.empty()) {
        for (const Row& r : rows) {
            auto g = std::make_unique<CustDataField>();
            Json::Value doc;
            if (Parse(r.val, doc) && doc.isObject()) {
                for (const Json::Value& item : doc["contents"]) {
                    // Width and height share one number, width in the low 16 bits and height in
                    // the next 16. An 80 x 20 field is 20 x 65536 + 80 = 1310800.
                    const int size = SizeOf(item, "size");
                    g->itemIDs.push_back(CreateFieldControl(Member(item, "name"), Member(item, "type"),
                                                            Member(item, "values"), size & 0xFFFF, (size >> 16) & 0xFFFF));
                }
                // The panel's own size is under "Size" with a capital S, the items' under "size".
                // With several documents the last one read decides.
                const int panel = SizeOf(doc, "Size");
                m_nWidth = panel & 0xFFFF;
                m_nHeight = (panel >> 16) & 0xFFFF;
            }
            // The row's type is its caption at the left. It is made even when the document does
            // not parse, so the row still shows.
            g->nLabelID = CreateFieldControl(r.type, L"static", r.type, 0, 0);
            g->strDataType = r.type;
            g->strDataName = r.name;
            g->strDataVal = r.val;
            m_groups.push_back(std::move(g));
        }
        // The controls were created at the origin, labels with no size at all, so nothing is in
        // place before this call.
        Layout();
        return;
    }
    for (size_t i = 0; i < rows.size() && i < m_groups.size(); ++i) {
        CustDataField& g = *m_groups[i];
        // Rows are matched by position, and type and name must agree as well. A row that differs
        // is skipped, and its group keeps its former values.
        if (rows[i].type != g.strDataType || rows[i].name != g.strDataName) continue;
        g.strDataVal = rows[i].val;
        Json::Value doc;
        if (!Parse(g.strDataVal, doc) || !doc.isObject()) continue;
        const Json::Value& items = doc["contents"];
        for (Json::ArrayIndex k = 0; k < items.size() && k < g.itemIDs.size(); ++k) {
            CWnd* w = g.itemIDs[k] ? GetDlgItem(g.itemIDs[k]) : nullptr;
            if (!w) continue;
            const CString type = Member(items[k], "type"), values = Member(items[k], "values");
            if (type == L"checkbox") {
                // The control was built from an earlier document, so the cast checks that it
                // really is a checkbox before its state is set.
                if (auto* box = dynamic_cast<CVelCheckBox*>(w)) box->SetCheck(static_cast<int>(std::wcstol(values, nullptr, 10)));
            }
            else if (type == L"edit") w->SetWindowText(values);
        }
    }
    Invalidate(FALSE);
}

void CCustPropertyDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizing messages can arrive before OnInitDialog has attached the save button.
    if (m_save.GetSafeHwnd()) Layout();
}

// Places each group as a line: its caption in a fixed column 80 pixels wide, then its items from
// left to right with 5 pixels between them. The tallest item sets the line's bottom, from which
// the next line is measured.
void CCustPropertyDlg::Layout()
{
    if (!m_save.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    int y = 45, rowBottom = 45;
    const CString* lastName = nullptr;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        CustDataField& g = *m_groups[i];
        // A change of section name leaves 20 pixels instead of 5, the room DrawSectionTitles uses
        // for the title above the line.
        if (i > 0) y = rowBottom + (lastName && *lastName != g.strDataName ? 20 : 5);
        lastName = &g.strDataName;
        g.rcLabel = CRect(5, y, 85, y + 16);
        if (CWnd* label = GetDlgItem(g.nLabelID)) label->MoveWindow(&g.rcLabel);
        int x = g.rcLabel.right + 5, bottom = g.rcLabel.bottom, prevLabelW = 0;
        Json::Value doc;
        const bool parsed = Parse(g.strDataVal, doc) && doc.isObject();
        for (size_t k = 0; k < g.itemIDs.size(); ++k) {
            CWnd* w = g.itemIDs[k] ? GetDlgItem(g.itemIDs[k]) : nullptr;
            if (!w) continue;
            const Json::Value item = parsed && k < doc["contents"].size() ? doc["contents"][static_cast<Json::ArrayIndex>(k)]
                                                                         : Json::Value();
            const int size = SizeOf(item, "size");
            int cw = size & 0xFFFF, ch = (size >> 16) & 0xFFFF;
            const bool label = Member(item, "type") == L"static";
            // Either side missing discards both and derives a size. A label of two Chinese
            // characters gets 40 pixels, and the field right after it 75 - 40 = 35, but at least
            // 20; a field with no label before it gets 80.
            if (cw == 0 || ch == 0) {
                if (label) {
                    // 10 pixels a character, two for a wide (Chinese) one.
                    const CString name = Member(item, "name");
                    cw = 0;
                    for (int c = 0; c < name.GetLength(); ++c) cw += name[c] >= 0x2E80 ? 20 : 10;
                    ch = 16;
                } else {
                    cw = prevLabelW ? std::max(20, 75 - prevLabelW) : 80;
                    ch = 20;
                }
            }
            // Only a label directly before a field narrows it; any other control resets the width
            // to 0.
            prevLabelW = label ? cw : 0;
            w->MoveWindow(x, y, cw, ch);
            x += cw + 5;
            bottom = std::max(bottom, y + ch);
        }
        rowBottom = bottom;
    }
    // The button follows the lowest line, so it moves down as groups are added.
    m_save.MoveWindow(rc.right - 100, rowBottom + 5, 60, 24);
}

void CCustPropertyDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // A panel over the card: its frame and caption band.
    mem.FillSolidRect(0, 0, rc.Width(), 30, RGB(240, 244, 250));
    mem.FillSolidRect(0, 30, rc.Width(), 1, RGB(210, 216, 226));
    CBrush frame(RGB(180, 188, 200));
    mem.FrameRect(&rc, &frame);
    CFont* old = mem.SelectObject(&m_fontTitle);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(60, 60, 60));
    CRect caption(12, 0, rc.Width() - 12, 30);
    mem.DrawText(L"备忘资料", &caption, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The title font is a member shared by several drawing calls; it is taken out of the context
    // again before the context goes away.
    mem.SelectObject(old);
    DrawSectionTitles(&mem);
}

// Lets another window have the section titles drawn into its own context, passed as an HDC in
// wParam.
LRESULT CCustPropertyDlg::OnDrawTitles(WPARAM wParam, LPARAM)
{
    if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) DrawSectionTitles(dc);
    return 1;
}

void CCustPropertyDlg::DrawSectionTitles(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    CFont* old = pDC->SelectObject(&m_fontTitle);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(60, 60, 60));
    CString last;
    bool first = true;
    for (const auto& g : m_groups) {
        // Only neighbouring groups share a title, the same comparison Layout uses for its gaps. A
        // name that returns after another one is drawn again.
        if (!first && g->strDataName == last) continue;
        first = false;
        last = g->strDataName;
        // The band lies in the gap above the group's first line: for the first group at y = 45 it
        // runs from 25 to 43.
        CRect band(rc.left + 15, g->rcLabel.top - 20, rc.right - 15, g->rcLabel.top - 2);
        pDC->DrawText(g->strDataName, &band, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
    }
    pDC->SelectObject(old);
}

// Puts the controls' values into the stored documents and saves all groups in one call. Only
// "values" of checkboxes and edits is replaced, so names, types and sizes survive; a group whose
// document does not parse is passed on unchanged.
void CCustPropertyDlg::SaveFields()
{
    std::vector<CCustomerBLL::CustDataGroup> groups;
    for (auto& gp : m_groups) {
        CustDataField& g = *gp;
        Json::Value doc;
        if (Parse(g.strDataVal, doc) && doc.isObject()) {
            Json::Value& items = doc["contents"];
            for (Json::ArrayIndex k = 0; k < items.size() && k < g.itemIDs.size(); ++k) {
                CWnd* w = g.itemIDs[k] ? GetDlgItem(g.itemIDs[k]) : nullptr;
                // An item without a control keeps its stored value instead of being overwritten
                // with an empty one.
                if (!w || !items[k].isObject()) continue;
                const CString type = Member(items[k], "type");
                CString v;
                if (type == L"checkbox") {
                    auto* box = dynamic_cast<CVelCheckBox*>(w);
                    v.Format(L"%d", box ? box->GetCheck() : 0);
                } else if (type == L"edit") {
                    // Quotes and colons would break the stored text's readers;
                    // they become their full-width forms before the cleaning,
                    // which would turn a quote into another mark.
                    v = WndText(w);
                    // A time typed as 10:30 is therefore stored with a full-width colon and
                    // appears that way after the next load.
                    v.Replace(L"\"", L"\u201C");
                    v.Replace(L":", L"\uFF1A");
                    v = CUtil::GetSafeString(v);
                } else {
                    continue;
                }
                items[k]["values"] = v.ToUtf8();
            }
            Json::StreamWriterBuilder b;
            b["indentation"] = "";
            b["emitUTF8"] = true;
            g.strDataVal = CString(Json::writeString(b, doc));
        }
        groups.push_back({g.strDataType, g.strDataName, g.strDataVal});
    }
    // Only a result of exactly 1 counts as stored; the lambda hands that to InTransaction as its
    // success value.
    const bool ok = InTransaction([&] { return m_bll.SaveCustData(m_strCustName, groups) == 1; });
    Tip(this, ok ? L"保存客户备忘资料成功！" : L"保存客户备忘资料失败！");
}
