#include "Kelo/foundation/ui/ResourceDib.h"

#include "formats/Bytes.h"
#include "platform/afx/wnd/WndResources.h"

#include <memory>
#include <span>
#include <vector>

namespace {

constexpr size_t kFileHeaderSize = 14; // "BM", file size, reserved, bits offset
constexpr size_t kCoreHeaderSize = 12; // the old header: 16-bit sizes, 3-byte colours
constexpr size_t kInfoHeaderSize = 40;

} // namespace

CPalette* CreateDIBPalette(const BYTE* info, size_t size, int* colours) {
    if (colours != nullptr)
        *colours = 0;
    if (info == nullptr)
        return nullptr;
    const std::span<const BYTE> header(info, size);
    DWORD headerSize = 0;
    if (!ReadLE32(header, 0, headerSize))
        return nullptr;
    WORD bitCount = 0;
    DWORD used = 0;
    size_t entrySize = 4;
    if (headerSize == kCoreHeaderSize) {
        if (!ReadLE16(header, 10, bitCount))
            return nullptr;
        entrySize = 3;
    } else if (headerSize >= kInfoHeaderSize) {
        if (!ReadLE16(header, 14, bitCount) || !ReadLE32(header, 32, used))
            return nullptr;
    } else {
        return nullptr;
    }
    if (bitCount == 0 || bitCount > 8)
        return nullptr;
    // A table may hold fewer colours than the depth allows; the bits follow the colours given.
    DWORD count = 1u << bitCount;
    if (used != 0 && used < count)
        count = used;
    if (headerSize > size || (size - headerSize) / entrySize < count)
        return nullptr;

    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<WORD>(count);
    const BYTE* table = info + headerSize;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* entry = table + i * entrySize; // blue, green, red
        logPalette->palPalEntry[i].peRed = entry[2];
        logPalette->palPalEntry[i].peGreen = entry[1];
        logPalette->palPalEntry[i].peBlue = entry[0];
        logPalette->palPalEntry[i].peFlags = 0;
    }
    auto palette = std::make_unique<CPalette>();
    if (!palette->CreatePalette(logPalette))
        return nullptr;
    if (colours != nullptr)
        *colours = static_cast<int>(count);
    return palette.release();
}

CBitmap* LoadResourceDIB(HINSTANCE hModule, LPCTSTR name, CPalette** palette) {
    if (palette != nullptr)
        *palette = nullptr;
    const std::vector<BYTE>* bytes = AfxFindBitmapResource(hModule, name);
    if (bytes == nullptr)
        return nullptr;
    const BYTE* info = bytes->data();
    size_t size = bytes->size();
    // A bitmap file carries a file header in front of the DIB.
    if (size >= kFileHeaderSize && info[0] == 'B' && info[1] == 'M') {
        info += kFileHeaderSize;
        size -= kFileHeaderSize;
    }
    HBITMAP hBitmap = ::LoadBitmap(hModule, name);
    if (hBitmap == nullptr)
        return nullptr;
    auto bitmap = std::make_unique<CBitmap>();
    bitmap->Attach(hBitmap);
    // Palettes choose nothing on a true-colour display; the palette is kept for whoever draws
    // the bitmap on a device that has one.
    CPalette* made = CreateDIBPalette(info, size, nullptr);
    if (palette != nullptr)
        *palette = made;
    else
        delete made;
    return bitmap.release();
}

void PaintResourceDIB(HINSTANCE hModule, CDC* pDC, LPCTSTR name) {
    CPalette* palette = nullptr;
    std::unique_ptr<CBitmap> bitmap(LoadResourceDIB(hModule, name, &palette));
    std::unique_ptr<CPalette> ownedPalette(palette);
    if (bitmap == nullptr || pDC == nullptr)
        return;
    BITMAP bm{};
    bitmap->GetBitmap(&bm);

    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    CPalette* oldPalette = nullptr;
    CPalette* oldMemPalette = nullptr;
    if (palette != nullptr) {
        oldPalette = pDC->SelectPalette(palette, FALSE);
        pDC->RealizePalette();
        oldMemPalette = memDC.SelectPalette(palette, FALSE);
        memDC.RealizePalette();
    }
    CBitmap* oldBitmap = memDC.SelectObject(bitmap.get());
    pDC->BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(oldBitmap);
    if (palette != nullptr) {
        memDC.SelectPalette(oldMemPalette, FALSE);
        pDC->SelectPalette(oldPalette, FALSE);
    }
}
