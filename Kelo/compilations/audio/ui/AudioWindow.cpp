#include "Kelo/compilations/audio/ui/AudioWindow.h"

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/ui/AudioDialogs.h"
#include "Kelo/compilations/audio/ui/AudioInfoPages.h"
#include "platform/afx/wnd/AfxWnd.h"

void InstallAudioWindow() {
    CAudioDoc::SetPropertyPageAdder(AddAudioPropertyPages);
    CAudioDoc::SetPauseWarning([](int problems) {
        CDlgAudioPauseWarning dialog(problems, AfxGetMainWnd());
        return static_cast<int>(dialog.DoModal());
    });
}
