#pragma once
// What a movie's scripts use that the machine does not have: actions it does not run and
// objects of the player's library it lacks, found by reading the action records (no
// script runs).
#include <memory>
#include <string>
#include <vector>

#include "movies/script/Interpreter.h"

namespace kv::script {

struct ScriptSurvey {
    size_t Blocks = 0;                 // action blocks read
    std::vector<std::string> NotRun;   // "call of a frame's actions", "Sound", "action 0x2d", ...
};

// Surveys the blocks; `version` is the movie's (the library differs by version).
ScriptSurvey SurveyScripts(const std::vector<std::shared_ptr<const Code>>& blocks, int version);

}  // namespace kv::script
