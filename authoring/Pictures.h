#pragma once
// Pictures as a show stores them: turned upright, fitted to the design size and encoded
// as JPEG, prepared on every core and handed to the writer in showing order.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/Files.h"

namespace kv::authoring {

struct PictureOptions {
    bool NoResize = false;  // JPEG pictures stored byte for byte, other formats refused
    int BoxWidth = 0;       // the box the pictures are fitted into
    int BoxHeight = 0;
};

struct PreparedPicture {
    Bytes Stored;         // the JPEG that goes into the package
    std::string Warning;  // empty, or what the show will do wrong with it
};

// Reads, decodes, fits and encodes one picture. A JPEG that stands upright and fits is
// stored as it is, after a full decode (it must decode, not just start like a JPEG).
// Throws kv::Error naming the file.
PreparedPicture PreparePicture(const std::filesystem::path& source, const PictureOptions& options);

// Prepares the pictures on every core and hands each to `store` in order, as soon as it
// and all before it are ready, so that only the pictures finished ahead of the writer
// are held in memory. `store` returns the bytes written so far; `stored` is told after
// each picture (its index and that count). Both are called one at a time, from any of
// the working threads. `cancelled` is asked before each picture is started and before
// each is stored. After the first failure or cancellation no new picture is started.
// Throws BuildCancelled when cancelled; else the failure of the lowest-numbered picture
// (every picture before it was started, so it is the first failure in order); else what
// `store` threw. Returns the pictures' warnings in order.
std::vector<std::string> PreparePictures(const std::vector<std::filesystem::path>& sources, const PictureOptions& options,
                                         const std::function<bool()>& cancelled,
                                         const std::function<uint64_t(size_t index, const Bytes& stored)>& store,
                                         const std::function<void(size_t index, uint64_t bytesWritten)>& stored);

}  // namespace kv::authoring
