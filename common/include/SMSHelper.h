// The GSM modem on a serial port: AT commands, the PDU codec of short
// messages, and a background worker with send, retry and receive queues.
#pragma once

#include "afx.h"
#include "SerialPort.h"
#include "Sync.h"

#include <atomic>
#include <string>
#include <string_view>

// One message or message part. Texts are NUL-terminated in the system's
// multibyte code page (GBK).
struct SM_PARAM {
    char serviceCentre[16];   // digits, international form without "+"
    char peerNumber[16];      // destination (sending) or sender (receiving)
    char protocolId;          // TP-PID
    char codingScheme;        // TP-DCS: 0 7-bit, 4 8-bit, 8 UCS2, 24 UCS2 flash
    char centreTimestamp[16]; // YYMMDDhhmmsszz of a received message
    char userData[2048];
    short storageIndex;       // index in the modem's storage (receiving)
    BYTE partCount;           // parts of a concatenated UCS2 message, 1 for one
    BYTE partNumber;          // this part's number, from 1
    BYTE retryCount;
    BYTE fromRetryQueue;
    // Reference number shared by the parts of one concatenated message and by
    // no other message to the same phone; 0 lets the driver choose.
    BYTE reference;
};

// A modem reply being collected.
struct SM_BUFF {
    int len;
    char data[16384];
};

// TP-DCS values.
#define GSM_7BIT 0
#define GSM_8BIT 4
#define GSM_UCS2 8
#define GSM_UCS2_FLASH 24

class CSMSHelper {
public:
    CSMSHelper();
    virtual ~CSMSHelper();
    CSMSHelper(const CSMSHelper&) = delete;
    CSMSHelper& operator=(const CSMSHelper&) = delete;

    static CSMSHelper* GetInstance();
    static void DestroyInstance();

    // Serial port
    int OpenComm(LPCTSTR pPort, int nBaudRate, int nParity, int nByteSize, int nStopBits);
    int CloseComm();
    int WriteComm(const void* pData, int nLength);
    int ReadComm(void* pData, int nLength);

    // Probe and initialisation
    int CheckGSM(int nPort);
    int CheckGSM(char* pImsi, char* pServiceCentre, int nSpare);
    int gsmInit();
    int gsmInit(char* pImsi, char* pServiceCentre, int nSpare);

    // Commands
    int gsmSendMessage(SM_PARAM* pSrc);
    int gsmReadMessageList();
    int gsmDeleteMessage(int nIndex);
    int gsmGetResponse(SM_BUFF* pBuff);
    // Decodes at most nMaxCount listed messages into pMsg.
    int gsmParseMessageList(SM_PARAM* pMsg, SM_BUFF* pBuff, int nMaxCount = 256);

    // PDU codec. pDst of gsmEncodePdu must hold 2 * 176 + 1 characters for a
    // message within the size limits; longer user data are cut at 140 octets.
    static int gsmEncodePdu(const SM_PARAM* pSrc, char* pDst);
    static std::string gsmEncodePdu(const SM_PARAM& src);
    // -1 when the text is not a well-formed SMS-DELIVER.
    static int gsmDecodePdu(const char* pSrc, SM_PARAM* pDst);
    static int gsmString2Bytes(const char* pSrc, unsigned char* pDst, int nSrcLength);
    static int gsmBytes2String(const unsigned char* pSrc, char* pDst, int nSrcLength);
    static int gsmEncode7bit(const char* pSrc, unsigned char* pDst, int nSrcLength);
    static int gsmDecode7bit(const unsigned char* pSrc, char* pDst, int nSrcLength);
    static int gsmEncode8bit(const char* pSrc, unsigned char* pDst, int nSrcLength);
    static int gsmDecode8bit(const unsigned char* pSrc, char* pDst, int nSrcLength);
    static int gsmEncodeUcs2(const char* pSrc, unsigned char* pDst, int nSrcLength);
    static int gsmDecodeUcs2(const unsigned char* pSrc, char* pDst, int nSrcLength);
    static int gsmInvertNumbers(const char* pSrc, char* pDst, int nSrcLength);
    static int gsmSerializeNumbers(const char* pSrc, char* pDst, int nSrcLength);

    // A fresh reference number for a concatenated message (1..255).
    static BYTE NewReference();

    // Background sending and receiving. The host starts SmThread with this
    // object as its argument (or StartWorker), puts messages with
    // PutSendMessage and takes received ones with GetRecvMessage.
    BOOL PutSendMessage(SM_PARAM* pSrc);
    int GetSendMessage(SM_PARAM* pDst);
    void PutRecvMessage(const SM_PARAM* pSrc, int nCount);
    int GetRecvMessage(SM_PARAM* pDst);
    void SendTimeOut(const SM_PARAM* pSrc);
    static UINT SmThread(LPVOID pParam);
    BOOL StartWorker();
    // Sets the stop event and waits until the worker has ended.
    void StopWorker();

    static constexpr int QUEUE_SIZE = 128;
    static constexpr int LIST_SIZE = 256;
    HANDLE m_hKillThreadEvent = nullptr;   // set by the host: end the worker
    HANDLE m_hThreadKilledEvent = nullptr; // set by the worker when it ends

    // The worker's pauses in milliseconds; tests shorten them.
    struct Timing {
        DWORD restPoll = 300, listEvery = 5000, replyPoll = 100, sendReply = 10000, retryPause = 500,
              retryQueuePause = 5000, listReply = 15000, deleteReply = 5000, deletePause = 500, stopPoll = 20,
              partPause = 10000, // after each part of a long message sent by CUtil::GSMSendMessage
              outboxPause = 46000; // after each message of the main program's outbox
    } m_timing;
    // The port's time-outs; tests shorten them as well.
    vel::SerialTimeouts m_portTimeouts;

protected:
    // Writes a command and collects up to 128 bytes of its reply.
    std::string Command(std::string_view cmd);

    vel::CSerialPort m_port;
    BYTE m_directReference = 0; // parts sent directly without a reference
    std::string m_sendReply;    // what the modem said right after the last PDU

    struct Queue {
        SM_PARAM items[QUEUE_SIZE];
        int in = 0;
        int out = 0;
        bool Empty() const { return in == out; }
        int Count() const { return (in - out + QUEUE_SIZE) % QUEUE_SIZE; }
    };
    Queue* m_send;
    Queue* m_recv;
    Queue* m_retry;
    int m_nWaitCount = 0;
    CCriticalSection m_csSend;
    CCriticalSection m_csRecv;
    std::atomic<bool> m_workerRunning{false};

    static CSMSHelper* hInstance;
};
