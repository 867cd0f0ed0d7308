#include "drivers/SonyRec/SonyModels.h"

#include "drivers/SonyRec/SonyDriver.h"

namespace {

template <class Driver, const CAPENTRY* kModel> CDRDriver* Make(int hostAdapter, int target) {
    return new Driver(hostAdapter, target, kModel);
}

constexpr WORD X = kModeUnsupported;

// A pointer as a capability value: the lists that hold one are filled when the library loads.
CAPVALUE Ptr(const void* p) {
    return reinterpret_cast<CAPVALUE>(p);
}

constexpr int kSpeedsA[] = {150, 300, 0};
constexpr int kSpeedsB[] = {150, 300, 600, 0};
constexpr int kSpeedsC[] = {150, 300, 600, 900, 0};

constexpr PAUSERANGE kNo = {-1, -1};

} // namespace

// clang-format off
const TRACKMODEROW g_SonyTrackModes1[kTrackModeRows] = {
    {0, 0, 2048,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0,    0, 14, 14, 14, 14, X, X, X, 0, 0, 0, 0},
    {2, 0,    0, 14, 14, 14, 14, X, X, X, 0, 0, 0, 0},
    {3, 0, 2336,  3,  3,  3,  3, 0, 0, 0, 0, 0, 0, 0},
    {4, 0, 2340, 14,  4, 14, 14, X, X, X, 0, 0, 0, 0},
    {5, 0, 2352,  5,  5,  5,  5, 0, 0, 0, 0, 0, 0, 0},
    {6, 0, 2352,  6,  6,  6,  6, 0, 0, 0, 0, 0, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 0, 0, 0, 0, 0, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 0, 0, 0, 0, 0, 0, 0},
    {}, {}, {}, {}, {},
};

// Table 2 reads raw Mode 1 blocks as nothing the drive knows.
const TRACKMODEROW g_SonyTrackModes2[kTrackModeRows] = {
    {0, 0, 2048,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0,    0, 14, 14, 14, 14, X, X, X, 0, 0, 0, 0},
    {2, 0,    0, 14, 14, 14, 14, X, X, X, 0, 0, 0, 0},
    {3, 0, 2336,  3,  3,  3,  3, 0, 0, 0, 0, 0, 0, 0},
    {4, 0, 2340, 14,  4, 14, 14, X, X, X, 0, 0, 0, 0},
    {5, 0, 2352, 14,  5,  5,  5, 0, 0, 0, 0, 0, 0, 0},
    {6, 0, 2352,  6,  6,  6,  6, 0, 0, 0, 0, 0, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 0, 0, 0, 0, 0, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 0, 0, 0, 0, 0, 0, 0},
    {}, {}, {}, {}, {},
};

// Rows by the previous track's group, columns by the new track's group.
const PAUSETABLE g_SonyPausesC = {
    /* audio */ {{0, kPauseUnlimited},   {225, 225}, {225, 225}, kNo},
    /* 1     */ {{150, 150},             {150, 150}, {225, 225}, kNo},
    /* 2     */ {{150, 150},             {225, 225}, {150, 150}, kNo},
    /* 3     */ {{150, kPauseUnlimited}, kNo,        kNo,        {150, 150}},
    /* none  */ {{150, 225},             {150, 150}, {150, 150}, {150, 150}},
};

#define KELO_SONY_CAPABILITIES(copy, dao, features, rawDao, readSpeed)           \
    {CDRCAP_COPYSOURCE, copy}, {CDRCAP_DAOMODES, dao}, {CDRCAP_TAOFEATURES, features},           \
    {CDRCAP_RAWDAO, rawDao}, {CDRCAP_MODELFLAG13, 0}, {CDRCAP_TESTWRITE, 1}, {CDRCAP_WRITE, 1},  \
    {CDRCAP_MAXWRITESPEED, 300}, {CDRCAP_SELFTEST, 0}, {CDRCAP_TRACKINFO, 5},                    \
    {CDRCAP_SESSIONINFO, 2}, {CDRCAP_DISKINFO, 1}, {CDRCAP_REZEROAFTERSIM, 1},                   \
    {CDRCAP_EJECT, 1}, {CDRCAP_XAWRITE, 1}, {CDRCAP_MAXREADSPEED, readSpeed},                    \
    {CDRCAP_MAXWRITESPEED2, 300}, {45, 0}, {46, 1}, {CDRCAP_CAN_READ_WAVE, 1},                   \
    {CDRCAP_CAN_JITTER_CORRECTION, 1}

const CAPENTRY g_SonyCapsA[] = {
    KELO_SONY_CAPABILITIES(0xE003E, 1, 2, 0, 300),
    {CDRCAP_MIXEDBLOCKSIZES, 1}, {CDRCAP_SPEEDLIST, Ptr(kSpeedsA)},
    {CDRCAP_TRACKMODES, Ptr(g_SonyTrackModes1)}, {0, 0},
};
const CAPENTRY g_SonyCapsB[] = {
    KELO_SONY_CAPABILITIES(0xE003E, 1, 2, 0, 600),
    {CDRCAP_MIXEDBLOCKSIZES, 1}, {CDRCAP_SPEEDLIST, Ptr(kSpeedsB)},
    {CDRCAP_TRACKMODES, Ptr(g_SonyTrackModes1)}, {0, 0},
};
const CAPENTRY g_SonyCapsC[] = {
    KELO_SONY_CAPABILITIES(0x3E0000, 2, 22, 1, 900),
    {CDRCAP_PAUSETABLE, Ptr(&g_SonyPausesC)}, {CDRCAP_MIXEDBLOCKSIZES, 1},
    {CDRCAP_MODELFLAG79, 0}, {CDRCAP_SPEEDLIST, Ptr(kSpeedsC)},
    {CDRCAP_TRACKMODES, Ptr(g_SonyTrackModes2)}, {0, 0},
};

#undef KELO_SONY_CAPABILITIES

const DRIVETABLEENTRY g_SonyDriveTable[] = {
    {4, "SONY",   "CD-R   CDU920S", 1, MatchInquiryPrefix, Make<CSonyRecorder, g_SonyCapsA>,       g_SonyCapsA},
    {4, "SONY",   "CD-R   CDU924S", 1, MatchInquiryPrefix, Make<CSonyRecorder, g_SonyCapsB>,       g_SonyCapsB},
    {4, "SONY",   "CD-R   CDU926S", 1, MatchInquiryPrefix, Make<CSonyRecorderCdu926, g_SonyCapsC>, g_SonyCapsC},
    {5, "OPTIMA", "CD-R 1300",      1, MatchInquiryPrefix, Make<CSonyRecorderCdu926, g_SonyCapsC>, g_SonyCapsC},
};
const int g_SonyDriveCount = int(sizeof(g_SonyDriveTable) / sizeof(g_SonyDriveTable[0]));

// ASC << 8 | ASCQ to recorder codes; 80/00 and D4/00 are no failure on these drives.
const SENSEMAPENTRY g_SonySenseTable[] = {
    {0x0014, -1006}, {0x0200, -1093}, {0x0400, -1033}, {0x0401, -1033}, {0x0800, -1024},
    {0x0900, -1119}, {0x0901, -1119}, {0x0902, -1119}, {0x0903, -1119}, {0x1105, -1128},
    {0x1106, -1128}, {0x110D, -1128}, {0x1500, -1104}, {0x1701, -1110}, {0x1801, -1108},
    {0x1804, -1108}, {0x2000, -1065}, {0x2100, -1064}, {0x2400, -1044}, {0x2500, -1068},
    {0x2600, -1067}, {0x2800, -1087}, {0x2900, -1114}, {0x2A01, -1083}, {0x3A00, -1080},
    {0x4000, -1030}, {0x4001, -1030}, {0x4002, -1030}, {0x4003, -1030}, {0x4300, -1082},
    {0x4400, -1061}, {0x4500, -1115}, {0x4800, -1059}, {0x4900, -1069}, {0x4E00, -1097},
    {0x5300, -1079}, {0x5302, -1081}, {0x5700, -1122}, {0x6300, -1037}, {0x6400, -1047},
    {0x8000, 0}, {0x8100, -1075}, {0x8200, -1022}, {0x8500, -1062}, {0x8800, -1041},
    {0x8900, -1058}, {0xB600, -1078}, {0xB900, -1005}, {0xBF00, -1012}, {0xC000, -1125},
    {0xC100, -1056}, {0xC200, -1113}, {0xC300, -1010}, {0xC400, -1049}, {0xC401, -1045},
    {0xC402, -1123}, {0xC500, -1013}, {0xC601, -1129}, {0xC602, -1074}, {0xC603, -1085},
    {0xC700, -1032}, {0xC900, -1136}, {0xCA00, -1105}, {0xCB00, -1135}, {0xCB01, -1135},
    {0xCC00, -1086}, {0xCD00, -1095}, {0xCE00, -1127}, {0xCF00, -1027}, {0xD000, -1103},
    {0xD100, -1002}, {0xD200, -1126}, {0xD400, 0}, {0, -1},
};
// clang-format on
