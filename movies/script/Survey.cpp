#include "movies/script/Survey.h"

#include <algorithm>
#include <set>

#include "common/Error.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

// The actions the machine runs (SWF 3 to 7).
bool KnownAction(uint8_t op) {
    static const uint8_t known[] = {
        0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
        0x17, 0x18, 0x1C, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x30,
        0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
        0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x60,
        0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x81, 0x83, 0x87, 0x88, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
        0x8F, 0x94, 0x96, 0x99, 0x9A, 0x9B, 0x9D, 0x9F};
    return std::find(std::begin(known), std::end(known), op) != std::end(known);
}

// Classes and objects of the player's library, as scripts name them.
const char* const kLibrary[] = {
    "BitmapData", "BlurFilter", "Button", "Camera", "Color", "ColorMatrixFilter", "ColorTransform", "ContextMenu",
    "ContextMenuItem", "ConvolutionFilter", "DisplacementMapFilter", "DropShadowFilter", "ExternalInterface",
    "FileReference", "FileReferenceList", "GlowFilter", "GradientBevelFilter", "GradientGlowFilter", "BevelFilter",
    "LocalConnection", "Matrix", "Microphone", "MovieClipLoader", "NetConnection", "NetStream", "Point",
    "PrintJob", "Rectangle", "Selection", "SharedObject", "Sound", "TextField", "TextFormat", "TextSnapshot",
    "Transform", "Video", "XMLSocket",
};

// The opcodes and the strings (pushed, or in constant pools) of one block.
void Read(const std::vector<uint8_t>& b, std::set<uint8_t>& ops, std::set<std::string>& strings) {
    size_t pc = 0;
    while (pc < b.size()) {
        const uint8_t op = b[pc];
        if (op == 0) {
            ++pc;
            continue;
        }
        ops.insert(op);
        if (op < 0x80) {
            ++pc;
            continue;
        }
        if (pc + 3 > b.size()) return;
        const size_t len = b[pc + 1] | (b[pc + 2] << 8);
        const size_t start = pc + 3, end = std::min(b.size(), start + len);
        auto zstring = [&](size_t& i) {
            size_t j = i;
            while (j < end && b[j] != 0) ++j;
            strings.insert(std::string(reinterpret_cast<const char*>(&b[i]), j - i));
            i = j + 1;
        };
        if (op == 0x88 && end - start >= 2) {  // constant pool
            size_t i = start + 2;
            while (i < end) zstring(i);
        } else if (op == 0x96) {  // push: the strings among the values
            size_t i = start;
            while (i < end) {
                const uint8_t type = b[i++];
                if (type == 0) zstring(i);
                else if (type == 1 || type == 7) i += 4;
                else if (type == 6) i += 8;
                else if (type == 4 || type == 5 || type == 8) i += 1;
                else if (type == 9) i += 2;
                else if (type == 2 || type == 3) continue;
                else break;
            }
        }
        // Function bodies, with, try blocks follow their records and are read in turn.
        pc = (op == 0x9B || op == 0x8E || op == 0x94 || op == 0x8F) ? end : start + len;
    }
}

}  // namespace

ScriptSurvey SurveyScripts(const std::vector<std::shared_ptr<const Code>>& blocks, int version) {
    ScriptSurvey survey;
    std::set<uint8_t> ops;
    std::set<std::string> strings;
    for (const auto& code : blocks) {
        if (!code || code->Bytes.empty()) continue;
        ++survey.Blocks;
        Read(code->Bytes, ops, strings);
    }
    if (ops.count(0x9E)) survey.NotRun.emplace_back("call of a frame's actions");
    for (uint8_t op : ops)
        if (!KnownAction(op) && op != 0x9E) survey.NotRun.push_back(Format("action 0x%02x", op));
    if (!strings.empty()) {
        NullHost host;
        Vm vm(std::max(version, 1), host);
        for (const char* name : kLibrary)
            if (strings.count(name) && !vm.Global->Has(vm, name)) survey.NotRun.emplace_back(name);
    }
    return survey;
}

}  // namespace kv::script
