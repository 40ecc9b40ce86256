// The process's one tile picture, shared by every image's paintTile.
#pragma once

// Forgets the tile picture without dropping its reference, so that the next
// paintTile asks for a new one. For a host that starts afresh (its entry point
// called again), whose earlier objects no longer exist.
void forgetTilePicture();
