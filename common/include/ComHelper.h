// The customer pole display of a cashier desk on a serial port.
#pragma once

#include "afx.h"
#include "SerialPort.h"

#include <vector>

class CComHelper {
public:
    CComHelper() = default;
    virtual ~CComHelper();
    CComHelper(const CComHelper&) = delete;
    CComHelper& operator=(const CComHelper&) = delete;

    static CComHelper* GetInstance();
    static void DestroyInstance();

    // 1 when the port is open (also when it already was: a second call keeps
    // the first port), 0 when it can't be opened.
    int OpenComm(LPCTSTR pPort, int nBaudRate, int nParity, int nByteSize, int nStopBits);
    void CloseComm();
    int WriteComm(const void* pData, int nLength);
    int ReadComm(void* pData, int nLength);
    BOOL IsOpen() const { return m_bOpened; }

    // Lights indicator c: '0' none, '1' unit price, '2' total, '3' received, '4' change.
    void showFormat(char c);
    // No indicator, "0.00" shown.
    void clearDisplay();
    // Lights the label's indicator and shows the value; an empty value sends nothing.
    void showData(LPCTSTR pLabel, LPCTSTR pValue);

private:
    std::vector<unsigned char> m_command;
    BOOL m_bOpened = FALSE;
    vel::CSerialPort m_port;
    static CComHelper* hInstance;
};
