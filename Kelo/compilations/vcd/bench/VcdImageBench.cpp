// Writes a Video-CD of MPEG files as the program does, through the Video-CD generator
// (VideoCDSource.DLL, loaded by name), the transfer engine and the image recorder (Image.DLL),
// into a disc image; vcd-bench.sh times it against vcdimager on the same files.
//
//   VcdImageBench IMAGE.kdg CDI_FOLDER FILE.mpg...
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/VcdIsoDoc.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/wnd/CWinApp.h"
#include "testing/ImageTestSupport.h"
#include "testing/NullProgress.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: VcdImageBench IMAGE.kdg CDI_FOLDER FILE.mpg...\n");
        return 2;
    }
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord& box) {
        std::fprintf(stderr, "VcdImageBench: %s\n", static_cast<LPCSTR>(box.text));
        return IDOK;
    });
    CPluginLibrary library;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    if (!library.Load("VIDEOCDSOURCE.DLL", Entry("OpenGenerator", open),
                      Entry("CloseGenerator", close))) {
        std::fprintf(stderr, "VcdImageBench: %s\n", library.Error().Describe().c_str());
        return 1;
    }
    int result = 1;
    {
        CVCDDoc doc;
        doc.GetIsoPart()->SetCdiFolder(argv[2]);
        // A file the list leaves out (gone, or no Video-CD stream, which its message names)
        // stops the run: the image would lack its track.
        for (int i = 3; i < argc; ++i) {
            const int count = doc.GetMPEGPart()->GetTrackCount();
            if (!doc.GetMPEGPart()->AddFile(count + 1, argv[i]) ||
                doc.GetMPEGPart()->GetTrackCount() != count + 1) {
                std::fprintf(stderr, "VcdImageBench: %s is no Video-CD stream\n", argv[i]);
                return 1;
            }
        }
        // The burn routine asks the document for its generator, which lays out the ISO part.
        if (!doc.GetGeneratorName()) {
            std::fprintf(stderr, "VcdImageBench: the Video-CD's ISO part cannot be made\n");
            return 1;
        }
        imagetest::DriverPtr recorder = imagetest::ConnectRecorder();
        if (!recorder) {
            std::fprintf(stderr, "VcdImageBench: the image recorder does not load\n");
            return 1;
        }
        WinPFile file(argv[1], kPFileWrite);
        recorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(&file));
        CTransfer* transfer = OpenTransfer(recorder.get(), kTransferInterfaceVersion);
        if (transfer) {
            transfer->SetOption(TRFOPT_FINALIZE, 1);
            CTrackGenerator* generator = open();
            kelotest::NullProgress progress;
            unsigned long blocks = 0;
            result = generator->GetSizeInBlocks(transfer, doc.GetInterface(), &blocks);
            if (result == 0)
                result = generator->Prepare(&progress, doc.GetInterface(), transfer, 360000);
            if (result == 0)
                result = generator->Generate(&progress, transfer, 1, 1);
            generator->Cleanup(&progress);
            close(generator);
            CloseTransfer(transfer);
            doc.OnBurnFinished(result == 0);
        }
        recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
    }
    for (CKeloError* e = CKeloError::GetFirst(); e && result != 0; e = e->GetNext()) {
        char line[512] = {};
        e->GetDescriptionLine(0, line, sizeof line);
        std::fprintf(stderr, "VcdImageBench: %s %d %s\n", e->GetTypeName(), e->GetError(), line);
    }
    CKeloError::ClearErrors();
    return result == 0 ? 0 : 1;
}
