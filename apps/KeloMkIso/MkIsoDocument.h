// KeloMkIso's road through the program's own ISO compilation: a folder becomes an ISO document
// that is saved as a compilation file (.kdi, .kdb or .kdh), and a saved compilation file is
// loaded into a document and written the way the program writes it, through the burn routine,
// the ISO generator and the image recorder.
#pragma once

#include "IsoSource/mkiso/MkIsoCompilation.h"

#include <string>

// The road is a plug-in of its own (KeloMkIsoDoc.so), loaded only when it is asked for: the
// window layer and the program's document it needs take longer to load than a small image takes
// to write. Its two entry points:
extern "C" {
// The extension of path chooses the kind: .kdb boot (the options' boot image), .kdh hybrid
// (hfsVolume is the HFS partition), anything else a plain ISO compilation. false with a message.
bool MkIsoSaveFolderCompilation(const mkiso::MkIsoOptions& options, const std::string& hfsVolume,
                                const std::string& path, std::string* error);

// Loads the compilation file and writes it to output: a disc image (.kdg) when kdg is set,
// else the data track alone (a plain ISO image). A hybrid compilation reads its HFS partition
// from hfsVolume. Needs the window layer (the burn routine asks for the disc and the file).
bool MkIsoWriteCompilationFile(const std::string& compilation, const std::string& hfsVolume,
                               const std::string& output, bool kdg, std::string* error);
}

using PFN_MkIsoSaveFolderCompilation = decltype(&MkIsoSaveFolderCompilation);
using PFN_MkIsoWriteCompilationFile = decltype(&MkIsoWriteCompilationFile);
