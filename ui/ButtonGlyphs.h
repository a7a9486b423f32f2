// The clock buttons' signs: start, stop and reset.
#pragma once

#include <QIcon>

enum class TButtonGlyph { start, stop, reset };

// Drawn in the buttons' text colour at whatever size and pixel density they are asked for. Looking
// the same three signs up in the desktop's icon theme reads the theme's index and searches its
// folders before the window can be shown: about a sixth of the desk's start-up, for three shapes.
QIcon button_glyph(TButtonGlyph glyph);
