#pragma once
// The installer window: a picture face with one image button; its click installs the
// carried screensaver.
#include "framework/FlatControls.h"
#include "framework/Forms.h"
#include "framework/ImageButton.h"

namespace kv {

class TInstallerForm : public TForm {
public:
    TInstallerForm();

    TImage Image1{this};
    TMouseEffectImage MouseEffectImage1{this};
    TFlatLabel lblDestPath{this};
    TFlatEdit edtDestPath{this};
    TFlatButton btnInstall{this};
    TFlatLabel lblProgress{this};
    TFlatProgressBar FlatProgressBar1{this};
    TFlatButton btnBrowse{this};
    TImage imgTitle{this};

    void FormCreate();
    void MouseEffectImage1Click();
    // The Browse button lies below the visible area with the other destination controls,
    // and the screensaver always goes to the system folder: there is nothing to browse.
    void btnBrowseClick() {}
};

}  // namespace kv
