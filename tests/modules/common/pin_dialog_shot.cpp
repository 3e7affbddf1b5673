// Takes a picture of the Windows PIN dialog as a page's question shows it,
// for the documentation: a second thread waits for the dialog, copies its
// window into a 24-bit BMP file and cancels it. Run on a virtual display by
// scripts/pin-dialog-screenshots.sh.
//   pin_dialog_shot OUT.bmp
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "pin_prompt.h"
#include "pin_prompt_ids.h"
#include "support/own_dialog_win.h"

namespace {

bool saveBmp(HWND w, const char* path) {
  RECT r = {};
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(mem, bmp);
  const bool copied = BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
  SelectObject(mem, old);
  BITMAPINFOHEADER info = {sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
  const bool read = GetDIBits(mem, bmp, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == height;
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  if (!copied || !read) return false;
  BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof info + pixels.size()), 0, 0,
                           sizeof(BITMAPFILEHEADER) + sizeof info};
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&info, sizeof info, 1, f) == 1 &&
                  std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  bool saved = false;
  std::thread person([&] {
    const HWND dlg = vt::test::waitForOwnDialog(vtmod::kPinDialogTitle);
    if (!dlg) return;
    SetDlgItemTextW(dlg, vtmod::kPinEditId, L"123456");  // shown masked
    Sleep(500);                                            // painted
    saved = saveBmp(dlg, argv[1]);
    SendMessageW(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
  });
  vtmod::PinQuestion q{"c0f1875c13f59699", "CreatePKCS10", vtmod::PinUse::User, "https://bank.example",
                       "Vartok soft key"};
  vt::SecretText pin;
  vtmod::askPin(q, pin);
  person.join();
  std::printf(saved ? "saved %s\n" : "not saved %s\n", argv[1]);
  return saved ? 0 : 1;
}
