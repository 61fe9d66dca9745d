#pragma once
// A show project kept as a small JSON text file, so that a show can be rebuilt later:
//
//   { "format": "Kestrelview show", "version": 1, "show": "pictures",
//     "pictures": ["photos/a.jpg", "photos/b.jpg"], "music": [], "flash": [],
//     "playerMovie": null, "frameTile": "tile.png", "useFrame": true,
//     "interval": 8, "quit": "any", "design": "screen" or "1024x768",
//     "effects": "all" or [1, 2, 3], "noResize": false }
//
// Paths are written relative to the project file's folder, with forward slashes; one on
// another drive stays absolute. Opening makes them whole again against the folder the
// file is in now, so a project moves with its pictures.
#include <filesystem>

#include "authoring/Project.h"

namespace kv::authoring {

inline constexpr int kProjectFormatVersion = 1;

// Writes the project file, all or nothing. kv::Error "Cannot create file %s" and the like.
void SaveProject(const Project& project, const std::filesystem::path& file);

// Reads a project file. Throws kv::Error naming the file for a file that cannot be read,
// text that is not JSON, a member of the wrong type or unknown, and a version other than
// kProjectFormatVersion. The project is not validated (Validate does that).
Project OpenProject(const std::filesystem::path& file);

}  // namespace kv::authoring
