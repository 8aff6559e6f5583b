/*
 * Sends ESC command sequences for prices and totals to a display on a serial port, through one
 * shared instance created on first use. The display methods build their bytes in m_command and
 * pass them to WriteComm, which writes to m_port, so OpenComm has to come first. The instance lock
 * guards the pointer, not m_command or the port traffic.
 */
#include "ComHelper.h"

#include "CodePage.h"

#include <mutex>

CComHelper* CComHelper::hInstance = nullptr;

namespace {
std::mutex g_instanceLock;
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char CR = 0x0D;
} // namespace

CComHelper::~CComHelper() { CloseComm(); }

CComHelper* CComHelper::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!hInstance) hInstance = new CComHelper();
    return hInstance;
}

void CComHelper::DestroyInstance()
{
    // Pointers handed out by GetInstance dangle after this; the next GetInstance creates a new,
    // closed helper.
    std::lock_guard<std::mutex> lock(g_instanceLock);
    delete hInstance;
    hInstance = nullptr;
}

int CComHelper::OpenComm(LPCTSTR pPort, int nBaudRate, int nParity, int nByteSize, int nStopBits)
{
    // An open port keeps its settings and the new arguments are ignored; call CloseComm first to
    // change them.
    if (m_bOpened) return 1;
    m_port.Close();
    if (!m_port.Open(pPort, static_cast<DWORD>(nBaudRate), static_cast<BYTE>(nParity), static_cast<BYTE>(nByteSize),
                     static_cast<BYTE>(nStopBits)))
        return 0;
    m_bOpened = TRUE;
    return 1;
}

void CComHelper::CloseComm()
{
    m_port.Close();
    m_bOpened = FALSE;
}

int CComHelper::WriteComm(const void* pData, int nLength)
{
    return nLength > 0 ? static_cast<int>(m_port.Write(pData, static_cast<DWORD>(nLength))) : 0;
}

int CComHelper::ReadComm(void* pData, int nLength)
{
    return nLength > 0 ? static_cast<int>(m_port.Read(pData, static_cast<DWORD>(nLength))) : 0;
}

void CComHelper::showFormat(char c)
{
    m_command = {ESC, 's', static_cast<unsigned char>(c)};
    WriteComm(m_command.data(), static_cast<int>(m_command.size()));
}

void CComHelper::clearDisplay()
{
    // This overwrites m_command, so it must run before the next command is built.
    showFormat('0');
    m_command = {ESC, 'Q', 'A', '0', '.', '0', '0', CR};
    WriteComm(m_command.data(), static_cast<int>(m_command.size()));
}

void CComHelper::showData(LPCTSTR pLabel, LPCTSTR pValue)
{
    if (!pValue || !*pValue) return;
    const CString label(pLabel);
    char indicator = '0';
    if (label == L"单价") indicator = '1';
    else if (label == L"总计") indicator = '2';
    else if (label == L"收款") indicator = '3';
    else if (label == L"找零") indicator = '4';
    showFormat(indicator);
    const std::string bytes = vel::ToGbk(CString(pValue));
    // "12.50" goes out as nine bytes: ESC Q A, the five characters, CR.
    m_command = {ESC, 'Q', 'A'};
    m_command.insert(m_command.end(), bytes.begin(), bytes.end());
    m_command.push_back(CR);
    WriteComm(m_command.data(), static_cast<int>(m_command.size()));
}
