#include "IsoSource/MasterBootRecord.h"

#include "platform/win32/Utf8.h"

#include <cstring>

namespace mbr {

namespace {

// The boot program. The BIOS runs it at 0000:7C00; it moves itself to 0000:0600 (the record's
// offsets 32 to 511, so offset x runs at 0600h + x) and continues there.
//
// clang-format off
const unsigned char kCodeStart[64] = {
    0xFA,                         // 00 cli
    0x33, 0xC0,                   // 01 xor ax,ax
    0x8E, 0xD0,                   // 03 mov ss,ax
    0xBC, 0x00, 0x7C,             // 05 mov sp,7C00h
    0xFB,                         // 08 sti
    0x8E, 0xD8,                   // 09 mov ds,ax
    0x8E, 0xC0,                   // 0B mov es,ax
    0xFC,                         // 0D cld
    0xBE, 0x20, 0x7C,             // 0E mov si,7C20h
    0xBF, 0x20, 0x06,             // 11 mov di,0620h
    0xB9, 0xE0, 0x01,             // 14 mov cx,480
    0xF3, 0xA4,                   // 17 rep movsb
    0xEA, 0x20, 0x06, 0x00, 0x00, // 19 jmp 0000:0620
    0x90, 0x90,                   // 1E
    // Runs at 0620h from here on.
    0x80, 0x3E, 0xBE, 0x07, 0x80, // 20 cmp byte [07BEh],80h   ; first entry active?
    0x74, 0x55,                   // 25 je 7Ch                 ; load it
    0xCD, 0x18,                   // 27 int 18h                ; no: ask the BIOS
    0xBE, 0x40, 0x06,             // 29 err: mov si,0640h      ; "Error loading ..."
    0xE8, 0x02, 0x00,             // 2C fail: call print
    0xEB, 0xFE,                   // 2F jmp $
    0xAC,                         // 31 print: lodsb
    0x84, 0xC0,                   // 32 test al,al
    0x74, 0x09,                   // 34 jz 3Fh
    0xB4, 0x0E,                   // 36 mov ah,0Eh
    0xBB, 0x07, 0x00,             // 38 mov bx,0007h           ; page 0, colour 7
    0xCD, 0x10,                   // 3B int 10h
    0xEB, 0xF2,                   // 3D jmp print
    0xC3,                         // 3F ret
};

// Record offsets 124 to 231.
const unsigned char kCodeLoad[] = {
    0xBF, 0x06, 0x00,             // 7C mov di,6               ; six tries
    0x8B, 0x16, 0xBE, 0x07,       // 7F retry: mov dx,[07BEh]  ; drive 80h, start head
    0x8B, 0x0E, 0xC0, 0x07,       // 83 mov cx,[07C0h]         ; start sector and cylinder
    0xBB, 0x00, 0x7C,             // 87 mov bx,7C00h
    0xB8, 0x01, 0x02,             // 8A mov ax,0201h           ; read one sector
    0xCD, 0x13,                   // 8D int 13h
    0x73, 0x0B,                   // 8F jnc 9Ch
    0x31, 0xC0,                   // 91 xor ax,ax              ; reset the disk system
    0x31, 0xD2,                   // 93 xor dx,dx
    0xCD, 0x13,                   // 95 int 13h
    0x4F,                         // 97 dec di
    0x75, 0xE5,                   // 98 jnz retry
    0xEB, 0x8D,                   // 9A jmp err
    0xBE, 0xE8, 0x06,             // 9C mov si,06E8h           ; the title area unaltered?
    0xB9, 0x19, 0x00,             // 9F mov cx,25
    0x30, 0xDB,                   // A2 xor bl,bl
    0xAC,                         // A4 sum: lodsb
    0x00, 0xC3,                   // A5 add bl,al
    0xE2, 0xFB,                   // A7 loop sum
    0x80, 0xFB, 0x00,             // A9 cmp bl,<title sum>     ; AB is filled in
    0x74, 0x03,                   // AC je B1h
    0xE9, 0x78, 0xFF,             // AE jmp err
    0x81, 0x3E, 0xFE, 0x7D, 0x55, 0xAA, // B1 cmp word [7DFEh],0AA55h
    0xBE, 0x5F, 0x06,             // B7 mov si,065Fh           ; "Missing ..."
    0x74, 0x03,                   // BA je BFh
    0xE9, 0x6D, 0xFF,             // BC jmp fail
    0xBE, 0xE8, 0x06,             // BF mov si,06E8h           ; the title
    0x80, 0x3E, 0x07, 0x07, 0xAA, // C2 cmp byte [0707h],0AAh
    0x74, 0x03,                   // C7 je CCh
    0xBE, 0x08, 0x07,             // C9 mov si,0708h           ; or the boot text
    0xE8, 0x62, 0xFF,             // CC call print
    0xBE, 0xBE, 0x07,             // CF mov si,07BEh           ; the partition entry
    0xEA, 0x00, 0x7C, 0x00, 0x00, // D2 jmp 0000:7C00
};
// clang-format on
static_assert(sizeof kCodeLoad <= 108);
constexpr int kCodeLoadOffset = 124;
constexpr int kTitleSumOffset = 0xAB;

const char kTitleText[] = "Kelo Boot-Loader V3.0\r\n\n";
static_assert(sizeof kTitleText == kTitleBytes);

} // namespace

void BuildDefault(unsigned char* r) {
    std::memset(r, 0, kBytes);
    std::memcpy(r, kCodeStart, sizeof kCodeStart);
    std::memcpy(r + kErrorLoading, "Error loading operating system", 31);
    std::memcpy(r + kMissing, "Missing operating system", 25);
    std::memset(r + 120, 0x90, 4);
    std::memcpy(r + kCodeLoadOffset, kCodeLoad, sizeof kCodeLoad);
    std::memcpy(r + kTitle, kTitleText, kTitleBytes);
    std::memcpy(r + kSignature, "KELOMB", 6);
    r[kTextSelector] = 0xAA;
    unsigned char sum = 0;
    for (int i = 0; i < kTitleBytes; ++i)
        sum = static_cast<unsigned char>(sum + r[kTitle + i]);
    r[kTitleSumOffset] = sum;
    r[kMagic] = 0x55;
    r[kMagic + 1] = 0xAA;
}

namespace {

// A character of Latin-1 (the Windows character set's letters above 0xA0) in code page 437.
char FromLatin1(char32_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    // clang-format off
    static const unsigned char kMap[][2] = {
        {0xA0, 0xFF}, {0xA1, 0xAD}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xA5, 0x9D}, {0xA7, 0x15},
        {0xAA, 0xA6}, {0xAB, 0xAE}, {0xAC, 0xAA}, {0xB0, 0xF8}, {0xB1, 0xF1}, {0xB2, 0xFD},
        {0xB5, 0xE6}, {0xB7, 0xFA}, {0xBA, 0xA7}, {0xBB, 0xAF}, {0xBC, 0xAC}, {0xBD, 0xAB},
        {0xBF, 0xA8}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC6, 0x92}, {0xC7, 0x80}, {0xC9, 0x90},
        {0xD1, 0xA5}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}, {0xE0, 0x85}, {0xE1, 0xA0},
        {0xE2, 0x83}, {0xE4, 0x84}, {0xE5, 0x86}, {0xE6, 0x91}, {0xE7, 0x87}, {0xE8, 0x8A},
        {0xE9, 0x82}, {0xEA, 0x88}, {0xEB, 0x89}, {0xEC, 0x8D}, {0xED, 0xA1}, {0xEE, 0x8C},
        {0xEF, 0x8B}, {0xF1, 0xA4}, {0xF2, 0x95}, {0xF3, 0xA2}, {0xF4, 0x93}, {0xF6, 0x94},
        {0xF7, 0xF6}, {0xF9, 0x97}, {0xFA, 0xA3}, {0xFB, 0x96}, {0xFC, 0x81}, {0xFF, 0x98},
    };
    // clang-format on
    for (const auto& m : kMap)
        if (m[0] == c)
            return static_cast<char>(m[1]);
    return '?';
}

} // namespace

std::string ToCodePage437(std::string_view text, std::size_t maxCharacters) {
    std::string out;
    while (!text.empty() && out.size() < maxCharacters) {
        char32_t c = 0;
        std::size_t length = DecodeUtf8(text, &c);
        if (length == 0) {
            // A byte of the Windows character set.
            c = static_cast<unsigned char>(text[0]);
            length = 1;
        }
        out += c <= 0xFF ? FromLatin1(c) : '?';
        text.remove_prefix(length);
    }
    return out;
}

} // namespace mbr
