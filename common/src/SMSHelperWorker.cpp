// The modem's background worker: send queue, retry queue and receive queue.
#include "SMSHelper.h"

#include "CodePage.h"
#include "Threading.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// A second put while one is in progress gets false instead of waiting.
std::atomic<bool> g_putBusy{false};

// The NUL is part of the 70, so a text of 69 characters is the longest that goes out undivided.
constexpr int kSingleChars = 70; // UTF-16 units of one message, NUL counted
constexpr int kPartChars = 66;   // units of one part that carries a header

// Reads the monotonic clock: 12 s and 345000000 ns give 12345. Only the difference between two
// calls means anything, and setting the system time does not stretch or cut a timeout.
long long NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace


// Queues a record as it is, or a UCS2 text as numbered parts that share one reference. FALSE
// stands for a null source, another put in progress or too few free slots, so a caller may try
// again later.
BOOL CSMSHelper::PutSendMessage(SM_PARAM* pSrc)
{
    if (!pSrc) return FALSE;
    if (g_putBusy.exchange(true)) return FALSE;
    BOOL ok = FALSE;
    m_csSend.Lock();
    if (pSrc->codingScheme == GSM_UCS2) {
        const CString text = vel::FromGbk(std::string_view(pSrc->userData, strnlen(pSrc->userData, sizeof(pSrc->userData))));
        std::vector<CString> parts;
        // Counts the NUL: 100 characters make 101, so a part of 66 is cut off, left falls to 35
        // and the last part takes the other 34.
        int left = text.GetLength() + 1;
        int at = 0;
        if (left > kSingleChars) {
            while (left > kSingleChars) {
                parts.push_back(text.Mid(at, kPartChars));
                at += kPartChars;
                left -= kPartChars;
            }
        }
        parts.push_back(text.Mid(at));
        const int count = static_cast<int>(parts.size());
        const BYTE ref = count > 1 ? NewReference() : 0;
        int in = m_send->in;
        ok = TRUE;
        for (int i = 0; i < count; ++i) {
            const int next = (in + 1) % QUEUE_SIZE;
            // The ring counts as full when the slot after in is out. One slot stays unused, as
            // otherwise a full ring would look like an empty one.
            if (next == m_send->out) {
                ok = FALSE; // the whole text or nothing
                break;
            }
            SM_PARAM& rec = m_send->items[in];
            rec = *pSrc;
            std::string gbk = vel::ToGbk(parts[i]);
            if (gbk.size() > 160) gbk.resize(160);
            std::memset(rec.userData, 0, sizeof(rec.userData));
            std::memcpy(rec.userData, gbk.data(), gbk.size());
            rec.partCount = static_cast<BYTE>(count);
            rec.partNumber = static_cast<BYTE>(i + 1);
            rec.reference = ref;
            in = next;
        }
        // Publishes all parts at once. Parts written before the ring filled up stay unseen by
        // GetSendMessage, and the next put overwrites them.
        if (ok) m_send->in = in;
    } else {
        const int next = (m_send->in + 1) % QUEUE_SIZE;
        if (next != m_send->out) {
            m_send->items[m_send->in] = *pSrc;
            m_send->in = next;
            ok = TRUE;
        }
    }
    m_csSend.Unlock();
    g_putBusy = false;
    return ok;
}

// Hands out the oldest new message, and one from the retry queue only when no new one waits. The
// mark fromRetryQueue later tells SendTimeOut whether the message has already had its second
// chance.
int CSMSHelper::GetSendMessage(SM_PARAM* pDst)
{
    if (!pDst) return 0;
    int got = 0;
    m_csSend.Lock();
    // Counted before the removal, so the message about to be handed out is included.
    m_nWaitCount = m_send->Count() + m_retry->Count();
    if (!m_send->Empty()) {
        *pDst = m_send->items[m_send->out];
        m_send->out = (m_send->out + 1) % QUEUE_SIZE;
        pDst->fromRetryQueue = 0;
        got = 1;
    } else if (!m_retry->Empty()) {
        *pDst = m_retry->items[m_retry->out];
        m_retry->out = (m_retry->out + 1) % QUEUE_SIZE;
        pDst->fromRetryQueue = 1;
        got = 1;
    }
    // A message from the retry queue starts again at zero too and gets a full round of attempts.
    if (got) pDst->retryCount = 0;
    m_csSend.Unlock();
    return got;
}

// Takes a message whose attempts are used up and gives it one more round through the retry queue.
// m_csSend guards both the send and the retry ring, since GetSendMessage chooses between them
// under it.
void CSMSHelper::SendTimeOut(const SM_PARAM* pSrc)
{
    if (!pSrc || pSrc->fromRetryQueue) return; // failed twice over: dropped
    m_csSend.Lock();
    const int next = (m_retry->in + 1) % QUEUE_SIZE;
    if (next != m_retry->out) {
        m_retry->items[m_retry->in] = *pSrc;
        m_retry->in = next;
    }
    m_csSend.Unlock();
}

void CSMSHelper::PutRecvMessage(const SM_PARAM* pSrc, int nCount)
{
    if (!pSrc) return;
    m_csRecv.Lock();
    for (int i = 0; i < nCount; ++i) {
        const int next = (m_recv->in + 1) % QUEUE_SIZE;
        if (next == m_recv->out) break; // unread messages stay; newer ones wait on the SIM
        m_recv->items[m_recv->in] = pSrc[i];
        m_recv->in = next;
    }
    m_csRecv.Unlock();
}

int CSMSHelper::GetRecvMessage(SM_PARAM* pDst)
{
    if (!pDst) return 0;
    int got = 0;
    m_csRecv.Lock();
    if (!m_recv->Empty()) {
        *pDst = m_recv->items[m_recv->out];
        m_recv->out = (m_recv->out + 1) % QUEUE_SIZE;
        got = 1;
    }
    m_csRecv.Unlock();
    return got;
}

// Runs the modem as a state machine, one step per pass. State 0 restarts the idle clock and 1
// waits for work; 2 sends, 3 awaits the reply and 4 pauses before another attempt. States 5 and 6
// list the received messages and queue them, then 7, 8 and 9 delete them one by one. start is
// shared: each state that begins a wait sets it anew.
UINT CSMSHelper::SmThread(LPVOID pParam)
{
    CSMSHelper* p = static_cast<CSMSHelper*>(pParam);
    const Timing& t = p->m_timing;
    std::vector<SM_PARAM> list(LIST_SIZE);
    SM_PARAM rec;
    std::memset(&rec, 0, sizeof(rec));
    SM_BUFF* buff = new SM_BUFF;
    std::memset(buff, 0, sizeof(SM_BUFF));
    int state = 0, found = 0, current = 0;
    long long start = NowMs();
    for (;;) {
        switch (state) {
        case 0:
            start = NowMs();
            state = 1;
            break;
        case 1:
            Sleep(t.restPoll);
            // Sending goes before listing. State 0 resets start after each message, so listEvery
            // measures the idle time since then.
            if (p->GetSendMessage(&rec)) state = 2;
            else if (NowMs() - start >= t.listEvery) state = 5;
            break;
        case 2:
            p->m_sendReply.clear();
            p->gsmSendMessage(&rec);
            std::memset(buff, 0, sizeof(SM_BUFF));
            // The reply that gsmSendMessage left in m_sendReply goes into buff first, cut to the
            // size of data, so that gsmGetResponse starts from it.
            buff->len = static_cast<int>(std::min(p->m_sendReply.size(), sizeof(buff->data)));
            std::memcpy(buff->data, p->m_sendReply.data(), buff->len);
            start = NowMs();
            state = 3;
            break;
        case 3: {
            Sleep(t.replyPoll);
            const int r = p->gsmGetResponse(buff);
            if (r == 1) state = 0;
            else if (r == -1 || NowMs() - start >= t.sendReply) state = 4;
            break;
        }
        case 4:
            ++rec.retryCount;
            Sleep(rec.fromRetryQueue ? t.retryQueuePause : t.retryPause);
            // The first send and ten repeats make 11 attempts; the eleventh failure raises
            // retryCount to 11 and ends the round.
            if (rec.retryCount <= 10) {
                state = 2;
            } else {
                p->SendTimeOut(&rec);
                state = 0;
            }
            break;
        case 5:
            p->gsmReadMessageList();
            std::memset(buff, 0, sizeof(SM_BUFF));
            start = NowMs();
            state = 6;
            break;
        case 6: {
            Sleep(t.replyPoll);
            const int r = p->gsmGetResponse(buff);
            if (r == 1) {
                found = p->gsmParseMessageList(list.data(), buff, LIST_SIZE);
                if (found > 0) {
                    p->PutRecvMessage(list.data(), found);
                    current = 0;
                    state = 7;
                } else {
                    state = 0;
                }
            } else if (r == -1 || NowMs() - start >= t.listReply) {
                state = 0;
            }
            break;
        }
        case 7:
            if (current >= found) {
                state = 0;
            } else {
                p->gsmDeleteMessage(list[current].storageIndex);
                std::memset(buff, 0, sizeof(SM_BUFF));
                start = NowMs();
                state = 8;
            }
            break;
        case 8: {
            Sleep(t.replyPoll);
            const int r = p->gsmGetResponse(buff);
            if (r == 1) {
                ++current;
                state = 7;
            } else if (r == -1) {
                // current stays where it is, so after the pause state 7 tries the same message
                // again.
                state = 9;
            } else if (NowMs() - start >= t.deleteReply) {
                state = 0;
            }
            break;
        }
        case 9:
            Sleep(t.deletePause);
            state = 7;
            break;
        default:
            state = 0;
            break;
        }
        // This break leaves the loop, not the switch. A stop is noticed only between two steps, so
        // a running Sleep or modem call is finished first.
        if (WaitForSingleObject(p->m_hKillThreadEvent, t.stopPoll) == WAIT_OBJECT_0) break;
    }
    delete buff;
    // Cleared before the event is set, or a StartWorker right after StopWorker could still find
    // the flag set and refuse.
    p->m_workerRunning = false;
    SetEvent(p->m_hThreadKilledEvent);
    return 9999;
}

BOOL CSMSHelper::StartWorker()
{
    if (m_workerRunning.exchange(true)) return FALSE;
    // Both events are reset before the thread exists: a stop signal left over would end the new
    // worker after its first step.
    ResetEvent(m_hKillThreadEvent);
    ResetEvent(m_hThreadKilledEvent);
    if (!AfxBeginThread(&CSMSHelper::SmThread, this)) {
        m_workerRunning = false;
        return FALSE;
    }
    return TRUE;
}

// Blocks until SmThread has left its loop, so the worker must not call it on itself: it would wait
// for its own end.
void CSMSHelper::StopWorker()
{
    if (!m_workerRunning) return;
    SetEvent(m_hKillThreadEvent);
    WaitForSingleObject(m_hThreadKilledEvent, INFINITE);
}
