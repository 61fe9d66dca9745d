#pragma once
// Reading and checking a show's input files. Every error names the file.
#include <filesystem>
#include <string>
#include <vector>

#include "common/Files.h"

namespace kv::authoring {

// The name the user reads in messages: the path as given, in UTF-8.
std::string InputName(const std::filesystem::path& path);

// The whole file; kv::Error "NAME: no such file", "NAME: is a folder, not a file" or
// "NAME: cannot be read".
Bytes ReadInput(const std::filesystem::path& path);

// A music or movie file's extension as it will be stored in the package (the player
// opens the extracted file by its name): present, at most 9 characters, plain ASCII.
std::string MediaExtension(const std::filesystem::path& path);

// kv::Error unless data starts like a Flash movie (FWS, CWS or ZWS).
void CheckFlashMovie(const std::filesystem::path& path, const Bytes& data);

// What the built-in player will make of a movie: nothing when it plays it, else one
// warning a line, each starting with the movie's name. The movie is stored whatever is
// said (a player on the user's machine may play more of it).
std::vector<std::string> FlashMovieWarnings(const std::filesystem::path& path, const Bytes& data);

// The frame tile as the package stores it (a 24-bit BMP); kv::Error unless it decodes
// and is square.
Bytes PrepareFrameTile(const std::filesystem::path& path);

}  // namespace kv::authoring
