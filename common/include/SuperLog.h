// CSuperLog: the one log of every process. Lines are collected in memory and
// written as UTF-16LE text to log1.txt ... log3.txt in the program folder
// (logup1.txt ... for the updater), rotating when a file grows past 5 MiB.
#pragma once

#include "afx.h"

class CSuperLog {
public:
    enum enLogInfoLevel { enLogInfoLevel0 = 0, enLogInfoNormal = 1, enLogInfoError = 2 };
    enum enLogStatus { enLogNotOpen = 0, enLogReady = 1, enLogClosing = 2, enLogThreadEnded = 3, enLogFailed = 4 };

    // Appends one time-stamped line (level 2 adds "Error! ") and writes the
    // buffer when asked to, or when it has grown past 3073 characters.
    static int WriteLog(const CString& strText, int iLevel = enLogInfoNormal, bool bFlush = true);
    static int WriteLog(const wchar_t* pszText, int iLevel = enLogInfoNormal, bool bFlush = true);

    // The rest is the log's own machinery; callers normally need none of it.
    static int WriteLogToFile();
    static CString& GetCurTimeStr();
    static int OpenLogFile();
    static int OperaterConfig(int iWrite);
    static int GetLogLevelShareMem();
    static int SetLogLevelShareMem(int iLevel);
    static int CheckLogLevel();
    // The writer thread's procedure; it runs until StopLogThread is called.
    static unsigned int LogProcStart(void* pParam);
    static void StopLogThread();

    static int GetLogLevel();
    static int GetMaxLogFileLen();
    static int GetStatus();
    // The full path of the file being written, empty when none is open.
    static CString GetCurLogFilePath();
    // Names a different shared level block (tests keep theirs private).
    static void UseShareMemName(const char* pszName);
    // The file name at position 0..2 of the rotation for a program:
    // logup1.txt ... for the updater, log1.txt ... for every other program.
    static CString LogFileNameFor(const CString& strExePath, int iIndex);
};
