// The categories of a kind of partner (customers or suppliers): a name
// entry, a button that adds or stores the edited one, and the list with its
// rename and delete links. Each kind reads, stores and deletes its own rows
// and tells the user in its own way.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

#include <json/json.h>

class CPartnerCategoryDlg : public CDialog {
public:
    enum { IDC_NAME = 2042, IDC_SAVE = 2078, IDC_LIST = 2077 };
    enum { COL_NAME = 0, COL_EDIT = 1, COL_DELETE = 2, COL_ID = 5 };

    struct Look {
        CString title, nameColumn, savedText;
        bool centredColumns = false; // all but the name column centred
        int columnInset = 28;        // what the columns leave of the list's width
    };

    CPartnerCategoryDlg(UINT idd, CWnd* pParent, const Look& look);

    void FillList();
    void OnSaveClicked();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    CVelListCtrl& List() { return m_list; }
    CVelEdit& NameEdit() { return m_name; }
    CVelBtn& SaveButton() { return m_save; }
    CString EditedID() const { return m_strEditID; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;

    // Rows with LevelName, Conversion, Discount and ID.
    virtual Json::Value ReadCategories() = 0;
    // An empty id adds the name; false with the reason in message.
    virtual bool StoreCategory(const CString& name, const CString& id, CString& message) = 0;
    // The delete link of a row: asks, deletes and refills.
    virtual void DeleteRow(int row) = 0;
    virtual void Tell(const CString& text) = 0;

    // Back to adding a new category.
    void StopEditing();

private:
    Look m_look;
    CString m_strEditID;
    CVelEdit m_name;
    CVelBtn m_save;
    CVelListCtrl m_list;
};
