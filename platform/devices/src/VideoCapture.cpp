#include "VideoCapture.h"

#include "DC.h"
#include "FileSystem.h"
#include "GdiQt.h"
#include "PaintDC.h"

#include <QBuffer>
#include <QByteArray>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::map<int, QImage>& StandIns()
{
    static std::map<int, QImage> s;
    return s;
}

std::string DevicePath(int index) { return "/dev/video" + std::to_string(index); }

int Ioctl(int fd, unsigned long request, void* arg)
{
    // Only an interruption by a signal is retried. Other errors, EAGAIN among them, go back to the
    // caller, and Next depends on that to end its loop.
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// Where the frames come from.
class Source {
public:
    virtual ~Source() = default;
    // The newest frame; false while none has come.
    virtual bool Next(QImage& frame) = 0;
};

class StandInSource : public Source {
public:
    explicit StandInSource(QImage picture) : m_picture(std::move(picture)) {}
    bool Next(QImage& frame) override
    {
        frame = m_picture;
        return !frame.isNull();
    }

private:
    QImage m_picture;
};

// A V4L2 camera streaming through memory-mapped buffers, YUYV or MJPEG.
class V4l2Source : public Source {
public:
    ~V4l2Source() override { Close(); }

    bool Open(int index)
    {
        // Non-blocking, so that taking a buffer in Next fails at once when no frame is ready;
        // otherwise the window's thread would stand still until the camera delivers.
        m_fd = ::open(DevicePath(index).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return false;
        v4l2_capability cap{};
        if (Ioctl(m_fd, VIDIOC_QUERYCAP, &cap) < 0 || !(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE) ||
            !(cap.capabilities & V4L2_CAP_STREAMING))
            return Fail();
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The size is only a request. The driver writes what it really chose back into fmt, and
        // the members below are taken from there.
        fmt.fmt.pix.width = 640;
        fmt.fmt.pix.height = 480;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        if (Ioctl(m_fd, VIDIOC_S_FMT, &fmt) < 0) return Fail();
        // A driver without YUYV puts another format in its place instead of failing. MJPEG is then
        // asked for, and must be confirmed, because Convert knows just these two.
        if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV) {
            fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
            if (Ioctl(m_fd, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_MJPEG) return Fail();
        }
        m_format = fmt.fmt.pix.pixelformat;
        m_width = static_cast<int>(fmt.fmt.pix.width);
        m_height = static_cast<int>(fmt.fmt.pix.height);
        // When the driver gives no row length, YUYV needs two bytes a pixel: a width of 640 gives
        // 1280.
        m_stride = static_cast<int>(fmt.fmt.pix.bytesperline ? fmt.fmt.pix.bytesperline : fmt.fmt.pix.width * 2);
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another number than the 4 asked for, so the loop goes by the count
        // it returns.
        if (Ioctl(m_fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 1) return Fail();
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (Ioctl(m_fd, VIDIOC_QUERYBUF, &buf) < 0) return Fail();
            void* p = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
            if (p == MAP_FAILED) return Fail();
            // Stored before the buffer is queued, so that Fail also unmaps this one. The position
            // in the vector equals the driver's buffer index, which Next uses to find the data.
            m_buffers.push_back({p, buf.length});
            if (Ioctl(m_fd, VIDIOC_QBUF, &buf) < 0) return Fail();
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Streaming starts after the buffers are queued, so the driver has somewhere to put the
        // first frames.
        if (Ioctl(m_fd, VIDIOC_STREAMON, &type) < 0) return Fail();
        m_streaming = true;
        return true;
    }

    bool Next(QImage& frame) override
    {
        if (m_fd < 0) return false;
        // Drain what has come; the newest wins.
        for (;;) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (Ioctl(m_fd, VIDIOC_DQBUF, &buf) < 0) break;
            if (buf.index < m_buffers.size()) Convert(static_cast<const uchar*>(m_buffers[buf.index].first), buf.bytesused);
            // Hands the buffer back to the driver. Without this the camera would run out of
            // buffers after a few frames.
            Ioctl(m_fd, VIDIOC_QBUF, &buf);
        }
        // With nothing new the previous frame is given again, so the result stays true once a
        // first frame has been converted.
        frame = m_last;
        return !frame.isNull();
    }

private:
    bool Fail()
    {
        Close();
        return false;
    }
    // Undoes whatever part of Open was reached: the stream stops before its buffers are unmapped,
    // and the descriptor goes last. After a failed Open the destructor calls it again, and the
    // test of m_fd makes that harmless.
    void Close()
    {
        if (m_fd < 0) return;
        if (m_streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
        }
        for (auto& b : m_buffers) ::munmap(b.first, b.second);
        m_buffers.clear();
        ::close(m_fd);
        m_fd = -1;
        m_streaming = false;
    }
    static uchar Clamp(int v) { return static_cast<uchar>(v < 0 ? 0 : v > 255 ? 255 : v); }
    void Convert(const uchar* data, size_t size)
    {
        if (m_format == V4L2_PIX_FMT_MJPEG) {
            QImage img;
            // A picture that cannot be decoded is dropped and the last good frame stays.
            if (img.loadFromData(data, static_cast<int>(size), "JPG")) m_last = img;
            return;
        }
        // A frame cut short is dropped, since the loop below would read rows that were not
        // delivered.
        if (size < static_cast<size_t>(m_stride) * m_height) return;
        QImage img(m_width, m_height, QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y) {
            const uchar* row = data + static_cast<size_t>(y) * m_stride;
            auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x + 1 < m_width; x += 2) {
                // Four bytes carry two pixels: a brightness for each, and one colour pair u, v
                // that both share. Brightness starts at 16 and colour is centred on 128, hence the
                // subtractions.
                const int y0 = row[x * 2] - 16, u = row[x * 2 + 1] - 128, y1 = row[x * 2 + 2] - 16, v = row[x * 2 + 3] - 128;
                for (int k = 0; k < 2; ++k) {
                    // Integer arithmetic scaled by 256, with 128 added for rounding. Without
                    // colour (u and v 0), a brightness byte of 16 gives 0 and one of 235 gives
                    // (298 * 219 + 128) >> 8 = 255. Brighter or strongly coloured input leaves
                    // 0..255, so the results are clamped.
                    const int c = 298 * (k ? y1 : y0);
                    out[x + k] = qRgb(Clamp((c + 409 * v + 128) >> 8), Clamp((c - 100 * u - 208 * v + 128) >> 8),
                                      Clamp((c + 516 * u + 128) >> 8));
                }
            }
        }
        m_last = img;
    }

    int m_fd = -1;
    bool m_streaming = false;
    unsigned m_format = 0;
    int m_width = 0, m_height = 0, m_stride = 0;
    std::vector<std::pair<void*, size_t>> m_buffers;
    QImage m_last;
};

bool Describe(int index, std::wstring& name)
{
    const auto it = StandIns().find(index);
    if (it != StandIns().end()) {
        name = L"Stand-in camera " + std::to_wstring(index);
        return true;
    }
    const int fd = ::open(DevicePath(index).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    // Streaming is not asked for here, so a device that has a name can still refuse to connect.
    const bool ok = Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && (cap.capabilities & V4L2_CAP_VIDEO_CAPTURE);
    ::close(fd);
    if (ok) name = QString::fromUtf8(reinterpret_cast<const char*>(cap.card)).toStdWString();
    return ok;
}

std::unique_ptr<Source> OpenSource(int index)
{
    const auto it = StandIns().find(index);
    if (it != StandIns().end()) return std::make_unique<StandInSource>(it->second);
    auto v4l2 = std::make_unique<V4l2Source>();
    if (!v4l2->Open(index)) return nullptr;
    return v4l2;
}

std::string PathOf(LPARAM lParam)
{
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    // Null gives an empty path, which the callers treat as a failure.
    return text ? vel::NativePath(text) : std::string();
}

class CaptureWindow : public CWnd {
public:
    enum { kPreviewTimer = 1 };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CAP_SET_CALLBACK_STATUSA:
        case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
        case WM_CAP_SET_CALLBACK_ERRORW: return TRUE; // no callbacks are called
        case WM_CAP_DRIVER_CONNECT:
            m_source = OpenSource(static_cast<int>(wParam));
            // Shows a frame at once if there is one. A real camera may not have delivered yet, and
            // the connect succeeds all the same.
            if (m_source) Refresh();
            return m_source ? TRUE : FALSE;
        case WM_CAP_DRIVER_DISCONNECT:
            // Stopped first, so that the capture file is closed before its source goes. m_frame is
            // kept, so the last picture can still be painted.
            StopRecording();
            KillTimer(kPreviewTimer);
            m_source.reset();
            return TRUE;
        case WM_CAP_SET_SCALE: m_bScale = wParam != 0; Invalidate(FALSE); return TRUE;
        // The rate is the timer period in milliseconds; 0 is raised to 1.
        case WM_CAP_SET_PREVIEWRATE: m_nRate = wParam ? static_cast<UINT>(wParam) : 1; Restart(); return TRUE;
        case WM_CAP_SET_OVERLAY: return FALSE; // no overlay hardware: preview draws
        case WM_CAP_SET_PREVIEW: m_bPreview = wParam != 0; Restart(); return m_source ? TRUE : FALSE;
        case WM_CAP_FILE_SAVEDIBW: {
            if (!m_source) return FALSE;
            // Takes the newest frame for the file. While a recording runs, this also adds a frame
            // to it.
            Refresh();
            const std::string path = PathOf(lParam);
            return !m_frame.isNull() && !path.empty() && m_frame.save(QString::fromStdString(path), "BMP") ? TRUE : FALSE;
        }
        // Only stores the path; the file is created by the next WM_CAP_SEQUENCE, and a running
        // recording keeps its own file.
        case WM_CAP_FILE_SET_CAPTURE_FILEW: m_capturePath = PathOf(lParam); return m_capturePath.empty() ? FALSE : TRUE;
        case WM_CAP_SEQUENCE: return StartRecording() ? TRUE : FALSE;
        case WM_CAP_STOP: StopRecording(); return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    void OnTimer(UINT_PTR id) override
    {
        if (id != kPreviewTimer) return CWnd::OnTimer(id);
        Refresh();
    }

    // OnPaint fills the whole client area itself, so erasing first would only cause flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(0, 0, 0));
        if (m_frame.isNull()) return;
        HBITMAP bmp = vel::gdi::CreateBitmapFromImage(m_frame);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        // The old bitmap must be selected back before the delete below, because GDI does not
        // delete a bitmap that is still selected into a device context.
        HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), bmp);
        if (m_bScale) dc.StretchBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, m_frame.width(), m_frame.height(), SRCCOPY);
        else dc.BitBlt(0, 0, m_frame.width(), m_frame.height(), &mem, 0, 0, SRCCOPY);
        ::SelectObject(mem.GetSafeHdc(), old);
        ::DeleteObject(bmp);
    }

    // The window owns itself: it must be created with new, and nobody may use the object after the
    // window is destroyed.
    void PostNcDestroy() override { delete this; }

private:
    void Restart()
    {
        KillTimer(kPreviewTimer);
        if (m_bPreview && m_source) SetTimer(kPreviewTimer, m_nRate, nullptr);
    }
    void Refresh()
    {
        // Until the source has a frame, nothing is recorded and no repaint is asked for.
        if (!m_source || !m_source->Next(m_frame)) return;
        if (m_recording) AppendFrame();
        Invalidate(FALSE);
    }
    bool StartRecording()
    {
        if (!m_source || m_capturePath.empty()) return false;
        m_recording = std::make_unique<std::ofstream>(m_capturePath, std::ios::binary | std::ios::trunc);
        if (!*m_recording) {
            m_recording.reset();
            return false;
        }
        *m_recording << vel::devices::kCaptureFileMagic;
        // Called after the magic line is written and m_recording is set, so the first frame lands
        // in the file right behind that line without waiting for the timer.
        Refresh();
        // A running preview already has the timer that feeds the file; without preview the
        // recording needs its own.
        if (!m_bPreview) SetTimer(kPreviewTimer, m_nRate, nullptr);
        return true;
    }
    void StopRecording()
    {
        if (!m_recording) return;
        // Destroying the stream closes the file. The timer is left running if the preview still
        // needs it.
        m_recording.reset();
        if (!m_bPreview) KillTimer(kPreviewTimer);
    }
    void AppendFrame()
    {
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        // A frame that cannot be encoded is left out whole, so no length stands in the file
        // without its picture.
        if (!m_frame.save(&out, "JPG", 90)) return;
        const uint32_t n = static_cast<uint32_t>(jpeg.size());
        // Low byte first whatever the machine: a picture of 5000 bytes (0x1388) is preceded by 88
        // 13 00 00.
        const char len[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
        m_recording->write(len, 4);
        m_recording->write(jpeg.constData(), jpeg.size());
        // Pushes each frame out of the stream's buffer, so a reader of the file sees it while the
        // recording goes on.
        m_recording->flush();
    }

    std::unique_ptr<Source> m_source;
    QImage m_frame;
    bool m_bScale = false;
    bool m_bPreview = false;
    // Milliseconds between frames, about 15 frames a second.
    UINT m_nRate = 66;
    std::string m_capturePath;
    // Not null exactly while a recording runs; Refresh tests it to decide whether to add the
    // frame.
    std::unique_ptr<std::ofstream> m_recording;
};

} // namespace

HWND capCreateCaptureWindowW(LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                             HWND hwndParent, int nID)
{
    auto* wnd = new CaptureWindow;
    if (!wnd->CreateEx(0, nullptr, lpszWindowName ? lpszWindowName : L"", dwStyle, x, y, nWidth, nHeight, hwndParent,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID)))) {
        delete wnd;
        return nullptr;
    }
    return wnd->m_hWnd;
}

BOOL capGetDriverDescriptionW(UINT wDriverIndex, LPWSTR lpszName, int cbName, LPWSTR lpszVer, int cbVer)
{
    std::wstring name;
    if (!Describe(static_cast<int>(wDriverIndex), name)) return FALSE;
    auto copy = [](const std::wstring& s, LPWSTR out, int cb) {
        // The sizes are in bytes. With the 4-byte wchar_t of Linux, 320 bytes hold 80 characters,
        // so at most 79 are copied and the closing zero always fits. A null or too small buffer is
        // skipped.
        const int n = cb / static_cast<int>(sizeof(wchar_t));
        if (!out || n <= 0) return;
        const int len = std::min<int>(static_cast<int>(s.size()), n - 1);
        std::wmemcpy(out, s.data(), static_cast<size_t>(len));
        out[len] = 0;
    };
    copy(name, lpszName, cbName);
    copy(L"V4L2", lpszVer, cbVer);
    return TRUE;
}

namespace vel::devices {

// Affects later connects and descriptions; a window already connected keeps the source it has.
void SetCaptureStandIn(int index, const QImage& picture)
{
    if (picture.isNull()) StandIns().erase(index);
    else StandIns()[index] = picture;
}

void ClearCaptureStandIns() { StandIns().clear(); }

} // namespace vel::devices
