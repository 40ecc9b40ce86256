// The scenes of the Windows benchmark, on a 640 x 480 surface over a tiled
// backdrop with 32 x 32 sprites: each drawn by the DLL (Update timed alone, with
// and without its copy into the window) and literally with GDI, beside one
// whole-window BitBlt from a DIB of each depth; and the rows of the ratio table.
#pragma once

#include "standin_host.h"

namespace bench {

// Makes every scene and its references, registers their cases and the table's rows.
void registerScenes(standin::Host& host);
// Adds the notes that describe what the run measured (copies and collisions a frame).
void addSceneNotes();

}  // namespace bench
