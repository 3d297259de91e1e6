#include "tools/base/ScreenBuffer.h"

#include <cstdint>
#include <exception>
#include <random>

#include "platform/system/Files.h"
#include "platform/system/Handles.h"
#include "platform/system/Process.h"
#include "platform/system/Sync.h"
#include "tools/base/LQBaseApp.h"

CSTScreenBuffer::~CSTScreenBuffer() { Release(); }

void CSTScreenBuffer::Release() {
  ReleaseDC();
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  m_pBits = nullptr;
  m_nWidth = m_nHeight = m_nCorrectedWidth = 0;
}

BOOL CSTScreenBuffer::Create(int w, int h) {
  Release();
  if (w <= 0 || h <= 0) return FALSE;
  const int cw = CorrectedWidth(w);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = cw;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(cw) * static_cast<DWORD>(h) * 3;
  info.bmiHeader.biXPelsPerMeter = 3780;
  info.bmiHeader.biYPelsPerMeter = 3780;
  void* bits = nullptr;
  m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_hBitmap || !bits) {
    Release();
    return FALSE;
  }
  m_pBits = static_cast<BYTE*>(bits);
  m_nWidth = w;
  m_nHeight = h;
  m_nCorrectedWidth = cw;
  return TRUE;
}

BOOL CSTScreenBuffer::Create(int w, int h, COLORREF colour) {
  if (!Create(w, h)) return FALSE;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < m_nCorrectedWidth; ++x) SetPointRGB(x, y, colour);
  return TRUE;
}

BOOL CSTScreenBuffer::CreateRGB(const BYTE* rgb, int w, int h) {
  if (!rgb || !Create(w, h)) return FALSE;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE* p = rgb + (static_cast<std::size_t>(y) * w + x) * 3;
      SetPoint(x, y, p[0], p[1], p[2]);
    }
  return TRUE;
}

BOOL CSTScreenBuffer::Create(HBITMAP bitmap) {
  BITMAP info;
  if (!bitmap || !GetObject(bitmap, sizeof(info), &info) || !Create(info.bmWidth, info.bmHeight)) return FALSE;
  CDC src;
  if (!src.CreateCompatibleDC(nullptr)) return FALSE;
  HGDIOBJ old = src.SelectObject(static_cast<HGDIOBJ>(bitmap));
  CDC* dst = GetDC();
  const BOOL copied = dst ? dst->BitBlt(0, 0, m_nWidth, m_nHeight, &src, 0, 0, SRCCOPY) : FALSE;
  src.SelectObject(old);
  ReleaseDC();
  return copied;
}

BOOL CSTScreenBuffer::Create(CDC* dc, const RECT& rect) {
  const CRect rc(rect);
  if (!dc || !Create(rc.Width(), rc.Height())) return FALSE;
  CDC* dst = GetDC();
  const BOOL copied = dst ? dst->BitBlt(0, 0, m_nWidth, m_nHeight, dc, rc.left, rc.top, SRCCOPY) : FALSE;
  ReleaseDC();
  return copied;
}

HBITMAP CSTScreenBuffer::CreateBitmapByRGBArray(const BYTE* rgb, int w, int h) {
  CSTScreenBuffer buffer;
  if (!buffer.CreateRGB(rgb, w, h)) return nullptr;
  HBITMAP bitmap = buffer.m_hBitmap;
  buffer.m_hBitmap = nullptr;  // handed to the caller, not deleted with the buffer
  return bitmap;
}

int CSTScreenBuffer::LoadBmp(unsigned int id) {
  CLQBaseApp* app = LQBaseApp();
  HBITMAP bmp = app ? app->LoadBitmapTW(id) : nullptr;
  return bmp && Create(bmp) ? 1 : 0;
}

void CSTScreenBuffer::SetPoint(int x, int y, BYTE r, BYTE g, BYTE b) {
  BYTE* p = m_pBits + (static_cast<std::size_t>(m_nHeight - 1 - y) * m_nCorrectedWidth + x) * 3;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

BGRColor CSTScreenBuffer::GetPoint(int x, int y) const {
  const BYTE* p = m_pBits + (static_cast<std::size_t>(m_nHeight - 1 - y) * m_nCorrectedWidth + x) * 3;
  return BGRColor{p[0], p[1], p[2]};
}

COLORREF CSTScreenBuffer::GetPointRGB(int x, int y) const {
  const BGRColor c = GetPoint(x, y);
  return RGB(c.m_R, c.m_G, c.m_B);
}

CDC* CSTScreenBuffer::GetDC() {
  if (m_pDC) return m_pDC;
  if (!m_hBitmap) return nullptr;
  auto* dc = new CDC;
  if (!dc->CreateCompatibleDC(nullptr)) {
    delete dc;
    return nullptr;
  }
  m_hOldBitmap = dc->SelectObject(static_cast<HGDIOBJ>(m_hBitmap));
  m_pDC = dc;
  return m_pDC;
}

void CSTScreenBuffer::ReleaseDC() {
  if (!m_pDC) return;
  m_pDC->SelectObject(m_hOldBitmap);
  m_pDC->DeleteDC();
  delete m_pDC;
  m_pDC = nullptr;
  m_hOldBitmap = nullptr;
}

BOOL CSTScreenBuffer::Draw(CDC* dc, CPoint p) {
  ReleaseDC();
  if (!dc || !m_hBitmap) return FALSE;
  CDC mem;
  if (!mem.CreateCompatibleDC(dc)) return FALSE;
  HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(m_hBitmap));
  const BOOL done = dc->BitBlt(p.x, p.y, m_nWidth, m_nHeight, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
  return done;
}

// --- CSTUtil -----------------------------------------------------------------------------------------

CSTUtil::CSTUtil() = default;
CSTUtil::~CSTUtil() = default;

int CSTUtil::RegisterHotKey(HWND wnd, int id, UINT virtualKey) {
  return ::RegisterHotKey(wnd, id, MOD_WIN, virtualKey) ? 1 : 0;
}

long CSTUtil::CoCreateGuid(GUID* id) {
  constexpr long kFailed = static_cast<long>(0x80004005L);
  if (!id) return kFailed;
  BYTE bytes[16];
  try {
    std::random_device source;
    for (int i = 0; i < 16; i += 4) {
      const std::uint32_t r = source();
      for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<BYTE>(r >> (8 * k));
    }
  } catch (const std::exception&) { return kFailed; }
  id->Data1 = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
              static_cast<DWORD>(bytes[3]) << 24;
  id->Data2 = static_cast<WORD>(bytes[4] | bytes[5] << 8);
  // RFC 4122: version 4 in the top four bits of the third group, variant 10 in the first
  // byte of the last eight.
  id->Data3 = static_cast<WORD>(((bytes[6] | bytes[7] << 8) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) id->Data4[i] = bytes[8 + i];
  id->Data4[0] = static_cast<BYTE>((id->Data4[0] & 0x3F) | 0x80);
  return 0;
}

namespace {

HANDLE Start(const CString& path, const CString& arguments) {
  CString args = arguments;
  STARTUPINFO si;
  PROCESS_INFORMATION pi;
  if (!CreateProcess(path, args.IsEmpty() ? nullptr : args.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &si, &pi))
    return nullptr;
  if (pi.hThread) CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace

int CSTUtil::RunExecutable(const CString& path, const CString& arguments) {
  HANDLE process = Start(path, arguments);
  if (!process) return 0;
  CloseHandle(process);
  return 1;
}

int CSTUtil::RunExecutableAndWait(const CString& path, const CString& arguments) {
  HANDLE process = Start(path, arguments);
  if (!process) return 0;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return 1;
}

CString CSTUtil::GetProgramFilePath() {
  wchar_t buffer[260] = {};
  const DWORD n = GetModuleFileName(nullptr, buffer, 260);
  return CString(buffer, static_cast<int>(n < 260 ? n : 259));
}

CString CSTUtil::FolderOf(const CString& path) {
  const int at = path.ReverseFind(L'\\');
  return at < 0 ? CString(L"\\") : path.Left(at);
}

CString CSTUtil::GetProgramFolder() { return FolderOf(GetProgramFilePath()); }
