#include "kelocdr/CdrError.h"

#include "errlist/ErrorTable.h"

namespace {

constexpr int kIconRecorder = 245; // the recorder icon of the main program

// clang-format off
const ERRMSGENTRY kCdrMessages[] = {
    {-1, 1, kIconError, "Unspecified Recorder Error"},
    {0, 0, 0, ""},
    {-1, 1, kIconError, "Unspecified Recorder Error"},
    {-2, 1, kIconError, "Bad DLL version"},
    {-3, 1, kIconRecorder, "Recorder function not implemented"},
    {-4, 1, kIconRecorder, "Recorder function not supported"},
    {-14, 0, kIconRecorder, "Capability read only"},
    {-15, 0, kIconRecorder, "Capability unknown"},
    {-20, 1, kIconRecorder, "Queuing failed"},
    {-21, 1, kIconRecorder, "Waitqueue failed"},
    {-22, 1, kIconRecorder, "Abortqueue failed"},
    {-100, 1, kIconRecorder, "Parameter error"},
    {-101, 1, kIconRecorder, "Invalid trackinfo"},
    {-102, 1, kIconRecorder, "Invalid fixinfo"},
    {-103, 1, kIconRecorder, "Invalid trackmode"},
    {-104, 1, kIconRecorder, "Invalid pause length"},
    {-200, 1, kIconRecorder, "Internal state error"},
    {-201, 1, kIconRecorder, "Invalid writestate"},
    {-999, 1, kIconRecorder, "No SCSI command"},
    {-1000, 1, kIconRecorder, "SCSI error"},
    {-1001, 1, kIconRecorder, "Absorption control error"},
    {-1003, 1, kIconRecorder, "ATIP time miscompare"},
    {-1004, 1, kIconRecorder, "Attempt to cross track boundary"},
    {-1005, 0, kIconRecorder, "Audio play aborted"},
    {-1006, 1, kIconRecorder, "Audio play stopped due to error"},
    {-1007, 1, kIconRecorder, "Barcode reading error"},
    {-1008, 1, kIconRecorder, "Blocksize conflict"},
    {-1009, 1, kIconRecorder, "Blocksize format conflict"},
    {-1010, 1, kIconRecorder, "Buffer data size error"},
    {-1011, 1, kIconRecorder, "Buffer error during recording"},
    {-1012, 1, kIconRecorder, "Buffer overflow"},
    {-1013, 1, kIconRecorder, "Buffer underrun"},
    {-1014, 0, kIconRecorder, "Calibration area allmost full"},
    {-1015, 1, kIconRecorder, "Calibration area full"},
    {-1016, 1, kIconRecorder, "Cannot read ATIP"},
    {-1017, 1, kIconRecorder, "Cannot recover from leadin"},
    {-1018, 1, kIconRecorder, "Cannot recover from leadout"},
    {-1019, 1, kIconRecorder, "Cannot recover from PMA"},
    {-1020, 1, kIconRecorder, "Cannot recover from callibration area"},
    {-1021, 1, kIconRecorder, "Cannot recover from track"},
    {-1022, 1, kIconRecorder, "Command currently not valid"},
    {-1023, 1, kIconRecorder, "Command sequence error"},
    {-1024, 1, kIconRecorder, "Communication failure"},
    {-1025, 1, kIconRecorder, "Current command aborted"},
    {-1026, 1, kIconRecorder, "Current program area empty"},
    {-1027, 1, kIconRecorder, "Damaged track present"},
    {-1028, 1, kIconRecorder, "Damaged track detected"},
    {-1029, 1, kIconRecorder, "Data track length error"},
    {-1030, 1, kIconRecorder, "Diagnostic failure"},
    {-1031, 1, kIconRecorder, "Disc is write protected"},
    {-1032, 1, kIconRecorder, "Disc style mismatch"},
    {-1033, 1, kIconRecorder, "Drive not ready"},
    {-1034, 1, kIconRecorder, "Dummy blocks added"},
    {-1035, 1, kIconRecorder, "EEPROM failure"},
    {-1036, 1, kIconRecorder, "End of medium reached"},
    {-1037, 1, kIconRecorder, "End of user area of this track"},
    {-1038, 1, kIconRecorder, "Exist packet write area"},
    {-1039, 1, kIconRecorder, "Focus or tracking error"},
    {-1040, 1, kIconRecorder, "Illegal block size for command"},
    {-1041, 1, kIconRecorder, "Illegal cue sheet"},
    {-1042, 1, kIconRecorder, "Illegal cue sheet length"},
    {-1043, 1, kIconRecorder, "Illegal cue sheet parameter"},
    {-1044, 1, kIconRecorder, "Illegal field in command"},
    {-1045, 1, kIconRecorder, "Illegal form for reserved track"},
    {-1046, 0, kIconRecorder, "This is not a CD-Recordable"},
    {-1047, 1, kIconRecorder, "Illegal mode for this track"},
    {-1048, 1, kIconRecorder, "Illegal packet mode"},
    {-1049, 1, kIconRecorder, "Illegal reserve length"},
    {-1050, 1, kIconRecorder, "Illegal reserve packet length"},
    {-1051, 1, kIconRecorder, "Illegal track"},
    {-1052, 1, kIconRecorder, "Illegal track descriptor table"},
    {-1053, 1, kIconRecorder, "Illegal track descriptor unit"},
    {-1054, 1, kIconRecorder, "Illegal track mode"},
    {-1055, 1, kIconRecorder, "Illegal track number"},
    {-1056, 1, kIconRecorder, "Illegal track status"},
    {-1057, 1, kIconRecorder, "Illegal transfer length"},
    {-1058, 1, kIconRecorder, "Inappropriate command"},
    {-1059, 1, kIconRecorder, "Initiator detected error message received"},
    {-1060, 1, kIconRecorder, "Internal controller error"},
    {-1061, 1, kIconRecorder, "Internal target failure"},
    {-1062, 1, kIconRecorder, "Invalid audio address"},
    {-1063, 1, kIconRecorder, "Invalid bits in identify message"},
    {-1064, 1, kIconRecorder, "Invalid block address"},
    {-1065, 1, kIconRecorder, "Invalid command"},
    {-1066, 1, kIconRecorder, "Invalid field in command"},
    {-1067, 1, kIconRecorder, "Invalid field in parameter"},
    {-1068, 1, kIconRecorder, "Invalid LUN"},
    {-1069, 1, kIconRecorder, "Invalid message error"},
    {-1070, 1, kIconRecorder, "Invalid start address"},
    {-1071, 1, kIconRecorder, "Laser current over"},
    {-1072, 1, kIconRecorder, "Laser adjustment error"},
    {-1073, 1, kIconRecorder, "Link area encountered"},
    {-1074, 1, kIconRecorder, "Link blocks encountered"},
    {-1075, 1, kIconRecorder, "Logical unit is reserved"},
    {-1076, 1, kIconRecorder, "Medium changed"},
    {-1077, 1, kIconRecorder, "Medium format corrupted"},
    {-1078, 1, kIconRecorder, "Medium load mechanism failed"},
    {-1079, 1, kIconRecorder, "Medium load or eject failure"},
    {-1080, 1, kIconRecorder, "Medium not present"},
    {-1081, 1, kIconRecorder, "Medium removal prevented"},
    {-1082, 1, kIconRecorder, "Message error"},
    {-1083, 1, kIconRecorder, "Mode parameters changed"},
    {-1084, 1, kIconRecorder, "Monitor ATIP error"},
    {-1085, 1, kIconRecorder, "Non existent block encountered"},
    {-1086, 1, kIconRecorder, "Not enough space"},
    {-1087, 1, kIconRecorder, "Not ready to ready transition"},
    {-1088, 1, kIconRecorder, "No additional sense information"},
    {-1089, 1, kIconRecorder, "No barcode available"},
    {-1090, 1, kIconRecorder, "No EFM at search address"},
    {-1091, 1, kIconRecorder, "No packet"},
    {-1092, 1, kIconRecorder, "No pregap"},
    {-1093, 1, kIconRecorder, "No seek complete"},
    {-1094, 1, kIconRecorder, "No TOC"},
    {-1095, 1, kIconRecorder, "No track for finalize"},
    {-1096, 1, kIconRecorder, "Operator medium removal requested"},
    {-1097, 1, kIconRecorder, "Overlapped command attempted"},
    {-1098, 1, kIconRecorder, "Packet size mismatch"},
    {-1099, 1, kIconRecorder, "Parameter list length error"},
    {-1100, 1, kIconRecorder, "Parameter list too long"},
    {-1101, 1, kIconRecorder, "Parity error"},
    {-1002, 1, kIconRecorder, "PCA area full"},
    {-1103, 1, kIconRecorder, "PMA area full"},
    {-1104, 1, kIconRecorder, "Positioning error"},
    {-1105, 1, kIconRecorder, "Power calibration error"},
    {-1106, 1, kIconRecorder, "Power calibration error"},
    {-1107, 1, kIconRecorder, "Program area not empty"},
    {-1108, 1, kIconRecorder, "Recovered data with ECC"},
    {-1110, 1, kIconRecorder, "Recovered data with retries"},
    {-1111, 1, kIconRecorder, "Recovery needed"},
    {-1112, 1, kIconRecorder, "Request for fixation failed"},
    {-1113, 1, kIconRecorder, "Reserved track present"},
    {-1114, 1, kIconRecorder, "Reset occurred"},
    {-1115, 1, kIconRecorder, "Select or reselect failure"},
    {-1116, 1, kIconRecorder, "Selftest failure"},
    {-1117, 1, kIconRecorder, "Stopped on non data block"},
    {-1118, 1, kIconRecorder, "Track at once not in PMA"},
    {-1119, 1, kIconRecorder, "Track following error"},
    {-1120, 1, kIconRecorder, "Tray out"},
    {-1121, 1, kIconRecorder, "Unable to read TOC, PMA or subcode"},
    {-1122, 1, kIconRecorder, "Unable to recover TOC"},
    {-1123, 1, kIconRecorder, "Unable to reserve track, because track mode has been changed"},
    {-1124, 1, kIconRecorder, "Unknown medium format"},
    {-1125, 1, kIconRecorder, "Unrecordable disc"},
    {-1126, 1, kIconRecorder, "Unrecoverable damaged track cause too small writable area"},
    {-1127, 1, kIconRecorder, "Unrecoverable track descriptor encountered"},
    {-1128, 1, kIconRecorder, "Unrecoverable read error"},
    {-1129, 1, kIconRecorder, "Unwritten area encountered"},
    {-1130, 1, kIconRecorder, "Verify failed"},
    {-1131, 1, kIconRecorder, "Write append error"},
    {-1132, 1, kIconRecorder, "Write busy"},
    {-1133, 1, kIconRecorder, "Write complete"},
    {-1134, 1, kIconRecorder, "Write data error with CU"},
    {-1135, 1, kIconRecorder, "Write error"},
    {-1136, 1, kIconRecorder, "Write illegal block length"},
    {-1137, 1, kIconRecorder, "Write operation in progress"},
    {-1138, 1, kIconRecorder, "Writing leadin or leadout in progress"},
    {-300, 1, kIconRecorder, "SCSI Hostadapter Error"},
    {-400, 1, kIconRecorder, "SCSI Target Error"},
    {-500, 1, kIconRecorder, "SCSI Command aborted"},
    {-599, 0, kIconRecorder, "May be an SCSI-Error occured"},
};
// clang-format on
static_assert(sizeof(kCdrMessages) / sizeof(kCdrMessages[0]) == 160);

} // namespace

CCdrError::CCdrError(const char* file, int line, int code) : CKeloError(file, line, code) {}

CCdrError::~CCdrError() = default;

int CCdrError::GetDescriptionLine(int line, char* buf, int size) const {
    if (line == 0)
        return ERRTableLine(*this, ERRFindEntry(kCdrMessages, GetError()), buf, size);
    return ERRCopyLine(buf, size, "");
}

int CCdrError::Fatal() const {
    return ERRFindEntry(kCdrMessages, GetError()).nFatal;
}

int CCdrError::GetErrorIcon() const {
    return ERRFindEntry(kCdrMessages, GetError()).nIcon;
}

const char* CCdrError::TableText(int code) {
    return ERRFindEntry(kCdrMessages, code).pszText;
}

CCdrSenseError::CCdrSenseError(const char* file, int line, int number, const char* typeName,
                               int mappedCode)
    : CCdrError(file, line, number), m_pszTypeName(typeName ? typeName : "CDR"),
      m_nMappedCode(mappedCode) {}

CCdrSenseError::~CCdrSenseError() = default;

int CCdrSenseError::GetDescriptionLine(int line, char* buf, int size) const {
    if (line == 0)
        return ERRTableLine(*this, ERRFindEntry(kCdrMessages, m_nMappedCode), buf, size);
    return ERRCopyLine(buf, size, "");
}

int CCdrSenseError::Fatal() const {
    return ERRFindEntry(kCdrMessages, m_nMappedCode).nFatal;
}

int CCdrSenseError::GetErrorIcon() const {
    return ERRFindEntry(kCdrMessages, m_nMappedCode).nIcon;
}
