// The product page (function FXJHP02): one product is created, viewed,
// renamed, moved to another category or unit, marked as weighed or serial
// goods, deleted, and walked through in search-code order. The body shows the
// detail editor, or for an advanced product the list of its SKU items.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "ProductBLL.h"
#include "VelEdit.h"
#include "VelPreviousNextBtn.h"
#include "VelSSTab.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <memory>
#include <string>

class CProdCostHisDlg;
class CProdItemDlg;
class CProdItemListDlg;
class CProdStockHisDlg;
class CProdUnitDlg;

class CProdEditExDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 4025,
        IDC_TOOLBAR = 4300, IDC_NAV = 4301, IDC_TYPE = 4305, IDC_UNIT = 4306, IDC_TAB = 4307,
        IDC_NAME = 4006, IDC_TYPE_EDIT = 4107, IDC_UNIT_EDIT = 4108,
        IDC_KIND_SIMPLE = 4111, IDC_KIND_ADVANCED = 4112, IDC_KIND_SERVICE = 4113, IDC_KIND_CARD = 4115,
        IDC_KIND_LABEL = 4121, IDC_STOCK_LABEL = 4045, IDC_STOCK_TOTAL = 4114, IDC_SETTINGS = 4148,
        IDC_SCALE = 4228, IDC_SERIAL = 4229,
        TIMER_UNIT_TIP = 10,
    };
    enum { TOOL_NEW = 1, TOOL_DELETE = 2, TOOL_LIST = 3, TOOL_NEW_ITEM = 4, TOOL_COST = 5, TOOL_STOCK = 6, TOOL_UNITS = 7 };

    explicit CProdEditExDlg(CWnd* pParent = nullptr);
    ~CProdEditExDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // Services for the detail editor and the SKU item list.
    BOOL CheckProdHead();
    CString GetUnitName() const;
    void ShowProdKind();
    void OpenProdItem(const CString& strItemID);
    void NewProduct();
    void LoadProduct();
    void DeleteProduct();
    void SetStockTotal(double dStock);
    void SetCurStockText(const CString& strText);
    int GetItemIndex(const CString& strItemID);
    CString GetNeighbourItem(int bPrevious, int nRow);
    void StepProduct(int bNext);
    // The SKU item list fills the body.
    void OpenItemList();

    CProdItemDlg* ItemDlg() const { return m_pItemDlg.get(); }
    // The form as loaded or saved now: a closing tab asks only when what is
    // shown differs from it.
    void TakeForm();
    CProdItemListDlg* ItemList() const { return m_pItemList.get(); }
    CWnd* CurrentChild() const { return m_pCurChild; }
    CProdUnitDlg* UnitPage() const { return m_pageUnits; }
    CProdStockHisDlg* StockPage() const { return m_pageStock; }
    CProdCostHisDlg* CostPage() const { return m_pageCost; }
    CVelSelectWnd& TypeSelector() { return m_selType; }
    CVelSelectWnd& UnitSelector() { return m_selUnit; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    BOOL IsExpanded() const { return m_bExpanded; }

    CString m_strProdID;
    CString m_strProdItemID;
    CString m_strUnitID, m_strUnitName;
    CString m_strTypeID, m_strTypeName;
    CString m_strSKUID;
    CString m_strProdName;
    CString m_strLoadedName;
    int m_nTypeFlag = 1;

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void PostNcDestroy() override;

private:
    std::wstring FormNow() const;
    std::wstring m_formTaken;
    LRESULT OnToolCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnTabExpand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectorPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageHidden(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);
    void OnKindClicked(UINT nID);
    void OnScaleClicked();
    void OnSerialClicked();
    void OnTypeEdit();
    void OnUnitEdit();
    void OnSettings();
    void ApplyProdStyle();
    void ShowKindBoxes(BOOL bShow);
    void ShowChild(CWnd* pChild);
    void SetExpanded(BOOL bExpand);
    void ToggleHistory(const wchar_t* szPage);
    void ReloadHistories();
    void ChangeUnit(const CString& strID, const CString& strName);
    void RefillSelector(BOOL bCategory);
    // The multiple-unit page follows the product.
    void RefreshUnits();
    void Layout();
    CWnd* Item(int nID) const { return GetDlgItem(nID); }

    CVelToolBar m_toolbar;
    CVelPreviousNextBtnMgr m_nav;
    CVelSelectWnd m_selType;
    CVelSelectWnd m_selUnit;
    // The history pages; the tab strip owns them.
    CProdUnitDlg* m_pageUnits = nullptr;
    CProdStockHisDlg* m_pageStock = nullptr;
    CProdCostHisDlg* m_pageCost = nullptr;
    CVelSSTab m_tab;
    CVelEdit m_editName;
    CFont m_font;
    std::unique_ptr<CProdItemDlg> m_pItemDlg;
    std::unique_ptr<CProdItemListDlg> m_pItemList;
    CWnd* m_pCurChild = nullptr;
    BOOL m_bExpanded = FALSE;
    BOOL m_bAnswering = FALSE;
    CString m_strRefusal;
    CProductBLL m_bll;
};
