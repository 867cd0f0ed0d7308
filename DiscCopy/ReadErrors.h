// How the copy engine groups the driver's read failures: each family asks for its own answer
// (retry the run, split it into single blocks, end the track there, ...).
#pragma once

enum class ReadFailure {
    None,
    LinkBlocks,  // link blocks of a written disc: the track ends here
    MediumError, // the same run may read on another try
    Unreadable,  // this block cannot be read; its neighbours may
    BeyondTrack, // the address lies outside what the track holds
    Overflow,    // the drive's buffer overflowed: read again, maybe slower
    Other,
};

inline ReadFailure ClassifyReadFailure(int code) {
    switch (code) {
    case 0:
        return ReadFailure::None;
    case -1074:
    case -1162:
        return ReadFailure::LinkBlocks;
    case -1093:
    case -1104:
    case -1117:
    case -1119:
    case -1128:
    case -1156:
        return ReadFailure::MediumError;
    case -1160:
    case -1161:
        return ReadFailure::Unreadable;
    case -1020:
    case -1036:
    case -1037:
    case -1047:
    case -1051:
    case -1060:
    case -1064:
        return ReadFailure::BeyondTrack;
    case -1012:
        return ReadFailure::Overflow;
    default:
        return ReadFailure::Other;
    }
}

// A failure that makes a block unreadable rather than the drive or the command unusable.
inline bool IsBlockReadFailure(int code) {
    ReadFailure f = ClassifyReadFailure(code);
    return f == ReadFailure::LinkBlocks || f == ReadFailure::MediumError ||
           f == ReadFailure::Unreadable || f == ReadFailure::BeyondTrack;
}
