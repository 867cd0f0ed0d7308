// The CD-ROM sector codec: EDC, the Reed-Solomon product code (P and Q parity) with checking and
// single-error correction, the scrambler, Mode 1 and Mode 2 Form 1 encoding, mode detection and
// empty raw sectors. Plain functions without state over caller-owned buffers; the same code is
// compiled into every deliverable that codes sectors.
//
// Raw sector, 2352 bytes:
//   0-11     sync: 00, ten bytes FF, 00
//   12-15    header: minute, second, frame (BCD), mode byte
//   Mode 1:          16-2063 user data, 2064-2067 EDC over 0-2063, 2068-2075 zero,
//                    2076-2247 P parity, 2248-2351 Q parity
//   Mode 2 Form 1:   16-23 sub-header, 24-2071 user data, 2072-2075 EDC over 16-2071,
//                    2076-2247 P parity, 2248-2351 Q parity
//   Mode 2 Form 2:   16-23 sub-header, 24-2347 user data, 2348-2351 EDC over 16-2347 (0: none)
// A 2336-byte Mode 2 block is a raw sector without its first 16 bytes.
//
// Results: 1 success or good, 0 failure or bad, unless a function says otherwise. A null buffer
// is never touched: the encoders, checks and corrections answer it with 0 and the detectors
// with 4, as the notes below say for the rest.
#pragma once

#include <cstdint>

// The EDC of length bytes (0 for a null buffer or a length below 1), stored into *edc; always 1.
int ComputeEDC(const void* data, int length, unsigned long* edc);

// XORs bytes 12-2351 with the scrambler sequence in place; a second call restores the sector.
// Returns 0.
int ScrambleSector(unsigned char* sector);

// Builds a Mode 1 sector: sync, the 4 header bytes, the 2048 data bytes at 16 (not copied when
// userData already is sector + 16), 8 zero bytes, the EDC at 2064 and the P and Q parity.
// headerKind 1 (a block before track 1) subtracts 0x60 from the minute byte. Returns 1/0.
int EncodeMode1Sector(const void* userData, const unsigned char* header, unsigned char* sector,
                      int headerKind);

// Builds a Mode 2 Form 1 sector: sync, header (minute - 0x60 for headerKind 1), the 8
// sub-header bytes at 16, the 2048 data bytes at 24, the EDC over 16-2071 at 2072, and the
// parity with the header counted as zero. Returns 1/0.
int EncodeMode2Form1Sector(const void* userData, const unsigned char* header,
                           const unsigned char* subHeader, unsigned char* sector, int headerKind);

// Computes the P parity (43 columns) and then the Q parity (26 diagonals) in place; mode2
// counts the header as zero. Returns 1.
int ComputeECC(unsigned char* sector, int mode2);

// The first parity symbol of a codeword byte plane from its plain sum and its weighted sum over
// the data symbols. The second parity symbol is sum0 ^ ParitySymbol(sum0, sum1).
std::uint8_t ParitySymbol(std::uint8_t sum0, std::uint8_t sum1);

// ParitySymbol on the high and on the low byte of the two packed planes.
std::uint16_t ParityWord(std::uint16_t sum0, std::uint16_t sum1);

// The two syndromes of Q codeword 0-25 over its 45 words, both byte planes packed in 16 bits
// (low byte: the even addresses). With mode2 the header words count as zero. A codeword out of
// range leaves the outputs alone.
void QParitySyndromes(int codeword, const unsigned char* sector, std::uint16_t* s0,
                      std::uint16_t* s1, int mode2);

// The two syndromes of P column 0-42 over its 26 words; firstWord = sector + 12 + 2 x column,
// stride 86 bytes. A column out of range leaves the outputs alone.
void PParitySyndromes(int column, const unsigned char* firstWord, std::uint16_t* s0,
                      std::uint16_t* s1, int mode2);

// Locates a single error in one byte plane of a codeword from its syndromes: *value = s0,
// *position = (25 for P, 44 for Q) - ((log s1 - log s0) mod 255). Returns 1 when both syndromes
// are non-zero and the position lies inside the codeword (below 26 for P, 45 for Q); else 0 and
// *position is left alone.
int LocateSymbolError(std::uint8_t s0, std::uint8_t s1, std::uint8_t* value, std::uint8_t* position,
                      int isP);

// Check all 26 Q codewords (or all 43 P columns); with fix, one wrong byte per codeword and byte
// plane is corrected and the codeword checked again. 1 when all syndromes end at zero, else 0.
// An error located in the header of a Mode 2 sector is not corrected (the header is outside the
// code there), and the codeword counts as failed.
int CorrectQParity(unsigned char* sector, int mode2, int fix);
int CorrectPParity(unsigned char* sector, int mode2, int fix);

// 1 when the EDC at 2064 matches. Otherwise, with fix, Q and then P correct the sector, and the
// result is 1 when the repaired sector's EDC matches; a sector that cannot be repaired is left
// as it was and gives 0. Without fix a mismatch gives 0.
int CheckMode1Sector(unsigned char* sector, int fix);

// The same for a raw Mode 2 Form 1 sector (EDC at 2072, parity with the header as zero).
int CheckMode2Form1Sector(unsigned char* sector, int fix);

// 1 when the stored EDC at 2348 is 0 (no EDC) or matches the EDC over 16-2347. A mismatch gives
// 0 without fix; with fix the computed EDC is stored and the result is 1.
int CheckMode2Form2Sector(unsigned char* sector, int fix);

// The Form 1 check for a 2336-byte block (EDC at 2056), repaired in a 2352-byte work sector.
int CheckMode2Form1Block(unsigned char* block2336, int fix);

// The Form 2 check for a 2336-byte block (EDC at 2332), with the rules of CheckMode2Form2Sector.
int CheckMode2Form2Block(unsigned char* block2336, int fix);

// 0 Mode 1, 1 Mode 2 Form 1, 2 Mode 2 Form 2, 3 empty block, 4 not a data sector (also for null).
int DetectSectorMode(const unsigned char* sector);

// 2 when the sub-mode byte (offset 2 of the sub-header) has the Form 2 bit 0x20, else 1; 4 for
// null.
int DetectMode2Form(const unsigned char* subHeader);

// Track mode 5 (raw Mode 1) or 6 (raw Mode 2): zeroes the sector and encodes an all-zero Mode 1
// or Mode 2 Form 1 sector (zero sub-header) whose header is the BCD MSF of address + 150 (of
// address itself when absolute); returns the encoder's result, 0 when the address lies beyond
// 99:59:74. Any other track mode returns 1 and leaves the sector untouched.
int BuildRawSector(unsigned char* sector, int trackMode, unsigned long address, int absolute);
