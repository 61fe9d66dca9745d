#pragma once
// The Stage object scripts see, and what the player tells it: the size of the stage and
// when it changes.
#include <functional>
#include <string>
#include <string_view>

#include "movies/script/Object.h"

namespace kv::script {

class Vm;

class StageObject : public Object {
public:
    using Object::Object;
    // The stage's size in pixels. The player sets these; they are asked on each read of
    // Stage.width / Stage.height and read 0 while unset. The player answers with the
    // movie's own size unless ScaleMode is "noScale".
    std::function<double()> Width;
    std::function<double()> Height;
    // Called after a script changed scaleMode, align or displayState.
    std::function<void()> LayoutChanged;

    std::string ScaleMode = "showAll";    // showAll, exactFit, noBorder or noScale
    std::string Align;                    // some of the letters L T R B, in that order
    std::string DisplayState = "normal";  // normal or fullScreen
};

// The machine's Stage object (made by InstallSystem); null if it was never installed.
StageObject* StageOf(Vm& vm);

// Normalises a scaleMode text: one of the four names, whatever its case; showAll otherwise.
std::string NormalScaleMode(std::string_view text);
// Normalises an align text: the letters L, T, R and B it holds (either case), in that order.
std::string NormalAlign(std::string_view text);

// Tells the Stage's listeners that the stage changed size (onResize).
void StageResized(Vm& vm);

}  // namespace kv::script
