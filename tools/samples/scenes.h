// The sample scenes, drawn from formulas. Coordinates are those of a 4:3 screen, so a scene
// looks the same on the monitor whatever mode its pixel grid belongs to.
#pragma once
#include "true_colour.h"

namespace samples {

// Soft diagonal gradients behind shaded spheres and rainbow rings.
FloatImage DrawSpheres(int width, int height);
// A sky at sunset, a sun, mountains, hills with pines, a lake and a meadow.
FloatImage DrawLandscape(int width, int height);
// The same landscape as a photo of any shape would show it: square pixels, its height filled,
// wider or narrower than the screen at the sides.
FloatImage DrawLandscapePhoto(int width, int height);

}  // namespace samples
