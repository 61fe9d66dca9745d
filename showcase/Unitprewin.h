#pragma once
// TSaverPreviewForm: the live miniature of the show inside the monitor picture of the
// display settings. A child of the host window, it reads the package by itself (no
// music, no frame, no stored settings) and runs the show's one-second step on its own
// state; each picture is shown as large as fits, its proportions kept, centred on black.
// It closes when its host window goes away.
#include <memory>
#include <string>

#include "framework/Controls.h"
#include "framework/FlashControl.h"
#include "framework/Forms.h"
#include "framework/PlayerControl.h"
#include "package/SaverPackage.h"
#include "showcase/SlideStage.h"

namespace kv {

class TSaverPreviewForm : public TForm {
public:
    explicit TSaverPreviewForm(HWND host);
    ~TSaverPreviewForm() override;

    std::unique_ptr<FlashControl> FlashPlayer;
    TPlayerControl Player1{this};
    TTimer Timer1;

    SlideState Slide;  // IdleTicks and CurrentItem

private:
    void FormCreate();
    // Walks the package; false when the program ends (its box was shown).
    bool ReadPackage();
    void Layout();
    void Timer1Timer();
    void FitControls();
    bool HostGone() const;

    HWND host_;
    TTimer hostWatch_;  // looks for the host more often than the one-second step
    std::wstring tempFolder_;
    PackageState package_;
    bool ended_ = false;
    SlideStage stage_{Player1, FlashPlayer, tempFolder_};
};

// Runs the preview inside host until it closes or the host goes; returns the exit code.
int RunPreview(HWND host);

}  // namespace kv
