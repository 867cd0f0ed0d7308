// How long the drivers give a command or a wait, in milliseconds. A command still running at its
// time-out is aborted and fails, so each time is the longest the operation may take on the
// slowest drive the drivers know, not a typical one.
#pragma once

// clang-format off
constexpr int kTimeoutInquiryMs         = 8000;    // INQUIRY while a driver probes or connects
constexpr int kTimeoutCommandMs         = 30000;   // a command that moves no medium
constexpr int kTimeoutTocProbeMs        = 15000;   // the four bytes that give the TOC's length
constexpr int kTimeoutDiscInfoMs        = 60000;   // READ DISC INFORMATION of the disc objects
constexpr int kTimeoutBlockSizeMs       = 60000;   // MODE SELECT of a new block length
constexpr int kTimeoutRezeroMs          = 120000;  // REZERO UNIT: the head travels the disc
constexpr int kTimeoutReadMs            = 180000;  // reads: spin-up and the drive's own retries
constexpr int kTimeoutDiscAtOnceWriteMs = 240000;  // a WRITE of disc-at-once: the lead-in first
constexpr int kTimeoutCloseTrackMs      = 240000;  // writing out the cache and closing a track
constexpr int kTimeoutReadyAfterTrackMs = 300000;  // the classic drives' ready after a track
constexpr int kTimeoutVendorDaoEndMs    = 300000;  // the cache at the end of a vendor disc-at-once
constexpr int kTimeoutLeadOutMs         = 60000;   // ready again once the lead-out is written
constexpr int kTimeoutFixationMs        = 900000;  // the classic drives' lead-in and lead-out
constexpr int kTimeoutBlankMs           = 2400000; // blanking a whole rewritable disc

// The capabilities page is asked again after a reset for this long in all.
constexpr int kTimeoutCapabilitiesMs    = 10000;

// Packet-style drives answer at once and report a long operation in their sense data, so their
// polls are short and repeated.
constexpr int kTimeoutPacketReadyMs     = 1000;    // TEST UNIT READY of TestUnitReady
constexpr int kTimeoutPacketPollMs      = 2000;    // one poll of a wait, one try of a page
constexpr int kTimeoutPacketStopMs      = 5000;    // STOP PLAY/SCAN
constexpr int kTimeoutPacketDiscInfoMs  = 40000;   // READ DISC INFORMATION
// clang-format on
