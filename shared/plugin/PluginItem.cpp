/*
 * Constructors that store a window handle and defaulted destructors for both protocol classes.
 */
#include "PluginItem.h"
#include "PluginMain.h"

CPluginMain::CPluginMain(HWND hWnd) : m_hMainWnd(hWnd) {}

CPluginMain::~CPluginMain() = default;

CPluginItem::CPluginItem(HWND hWnd) : m_hPluginWnd(hWnd) {}

CPluginItem::~CPluginItem() = default;
