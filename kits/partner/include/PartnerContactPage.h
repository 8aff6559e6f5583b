// The contacts page of a partner card (customer or supplier): the partner's
// contact persons, an entry row to add or change one, and the birthday
// greeting switch. Each card's page reads, stores and deletes its own rows.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

#include <json/json.h>

class CPartnerContactPage : public CDialog {
public:
    enum { IDC_NAME = 2003, IDC_PHONE = 2019, IDC_QQ = 2021, IDC_BIRTH = 2070, IDC_WISH = 2307, IDC_ADD = 2011,
           IDC_LIST = 2045 };
    enum { COL_NAME = 0, COL_PHONE = 1, COL_QQ = 2, COL_BIRTH = 3, COL_WISH = 4, COL_EDIT = 5, COL_DELETE = 6,
           COL_ID = 7 };

    // How one card's page looks and asks.
    struct Look {
        const wchar_t* wishColumn = L"生日自动发祝福";
        const wchar_t* noPartnerText = L"";
        const wchar_t* addRight = L""; // the right to add or change a contact
        LPARAM cardSaveFlag = 0;       // what the card's quiet save is told
        bool listScrollBar = true;
        bool clearEntryWithoutPartner = false; // a page without partner empties its entry row
        // The add button keeps to the right edge of a narrow page and the
        // greeting box gives way; otherwise the row stands as laid out.
        bool fitNarrow = false;
        int labelTop = 2, labelHeight = 16, fieldHeight = 23;
        int deleteAskType = 1;
        bool enterInDateParts = true; // Enter in the date's own parts moves on too
        int cloudTipMs = 1000;
    };
    // The entry row as it will be stored; the texts made safe.
    struct Contact {
        CString id, name, phone, birth, qq, wish;
    };

    explicit CPartnerContactPage(const Look& look) : m_look(look) {}

    void SetPartnerName(const CString& name) { m_strName = name; }
    CString PartnerName() const { return m_strName; }
    void LoadContacts();
    // bShowMsg 1: refusals are told. 1 stored.
    int SaveEntry(int bShowMsg);
    void OnAddClicked();
    void OnWishClicked();
    LRESULT OnContactListClick(WPARAM wParam, LPARAM lParam);

    CVelListCtrl& List() { return m_list; }
    CVelCheckBox& WishBox() { return m_wish; }
    CVelDateTime& Birthday() { return m_birth; }
    CString EditedID() const { return m_strEditID; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

    // A caller's telephone and name waiting in the entry row, the list empty.
    void PresetEntry(const CString& phone, const CString& contactName, bool resetButton);

    // Whether the partner is stored yet (else the card saves it first).
    virtual bool PartnerStored() = 0;
    virtual Json::Value ReadContacts() = 0;
    virtual bool StoreContact(const Contact& c, CString& message) = 0;
    virtual bool RemoveContact(const CString& contactName) = 0;
    virtual void StoreWish(int contactID, int on) = 0;
    virtual void Tell(const CString& text, int ms) = 0;

private:
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void ResetEntry();
    // Asks for a cloud login when nobody is logged in; true when someone is.
    bool HaveCloudAccount();

    Look m_look;
    CString m_strName, m_strEditID;
    CStatic m_labels[4];
    CVelEdit m_name, m_phone, m_qq;
    CVelDateTime m_birth;
    CVelCheckBox m_wish;
    CVelBtn m_add;
    CVelListCtrl m_list;
};
