#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// The one place for benchLoft's colours, radii and fonts: a light Material 3 scheme derived from
// the seed 0xFFF05033, on the warm page background 0xFFEDE7DA.
namespace benchloft::theme {

inline const QColor seed{0xF0, 0x50, 0x33};     // accent: selected tab, primary buttons, focus
inline const QColor background{0xED, 0xE7, 0xDA}; // every page lies on it
inline const QColor primary{0x90, 0x4B, 0x3D};
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
inline const QColor primaryContainer{0xFF, 0xDA, 0xD3};
inline const QColor surface{0xFF, 0xF8, 0xF6};
inline const QColor onSurface{0x23, 0x19, 0x18};
inline const QColor onSurfaceVariant{0x53, 0x43, 0x40};
inline const QColor outline{0x85, 0x73, 0x6F};
inline const QColor outlineVariant{0xD8, 0xC2, 0xBD};
inline const QColor surfaceContainerLowest{0xFF, 0xFF, 0xFF};
inline const QColor surfaceContainer{0xFC, 0xEA, 0xE6};
inline const QColor error{0xBA, 0x1A, 0x1A};

inline constexpr int cardRadius = 16;

// Palette, font and the icon font for the whole application; call once after the QApplication.
void apply(QApplication& application);

// The Material Design icon font (compiled in) at the given pixel size.
QFont iconFont(int pixelSize);

} // namespace benchloft::theme
