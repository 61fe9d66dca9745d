#pragma once
// Resource ids of the studio program.
#define kStudioIcon 1
