#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QApplication;
class QPainter;
class QRect;
class QRectF;
class QWidget;

// The one place for benchLoft's colours, radii, fonts and icons: a light Material 3 scheme derived
// from the seed 0xFFF05033, on the warm page background 0xFFEDE7DA.
namespace benchloft::theme {

// The scheme (Material 3 tonal spot, light, from the seed).
inline const QColor seed{0xF0, 0x50, 0x33};       // accent: selected tab, primary buttons, focus
inline const QColor background{0xED, 0xE7, 0xDA}; // every page lies on it
inline const QColor primary{0x90, 0x4B, 0x3D};
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
inline const QColor primaryContainer{0xFF, 0xDA, 0xD3};
inline const QColor onPrimaryContainer{0x73, 0x34, 0x28};
inline const QColor secondary{0x77, 0x57, 0x50};
inline const QColor secondaryContainer{0xFF, 0xDA, 0xD3};
inline const QColor onSecondaryContainer{0x5D, 0x3F, 0x39};
inline const QColor tertiary{0x6E, 0x5C, 0x2E};
inline const QColor tertiaryContainer{0xF9, 0xE0, 0xA6};
inline const QColor error{0xBA, 0x1A, 0x1A};
inline const QColor errorContainer{0xFF, 0xDA, 0xD6};
inline const QColor surface{0xFF, 0xF8, 0xF6};
inline const QColor onSurface{0x23, 0x19, 0x18};
inline const QColor surfaceVariant{0xF5, 0xDD, 0xD9};
inline const QColor onSurfaceVariant{0x53, 0x43, 0x40};
inline const QColor outline{0x85, 0x73, 0x6F};
inline const QColor outlineVariant{0xD8, 0xC2, 0xBD};
inline const QColor inverseSurface{0x39, 0x2E, 0x2C};
inline const QColor inverseOnSurface{0xFF, 0xED, 0xE9};
inline const QColor surfaceContainerLowest{0xFF, 0xFF, 0xFF};
inline const QColor surfaceContainerLow{0xFF, 0xF0, 0xEE};
inline const QColor surfaceContainer{0xFC, 0xEA, 0xE6};
inline const QColor surfaceContainerHigh{0xF7, 0xE4, 0xE1};
inline const QColor surfaceContainerHighest{0xF1, 0xDF, 0xDB};

// Fixed colours of the interface.
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor textDark{0x33, 0x33, 0x33};  // near-black labels
inline const QColor textGrey{0x55, 0x55, 0x55};  // ordinary grey of icons and bar labels
inline const QColor textMuted{0x8A, 0x82, 0x7C}; // subtitles, empty states
inline const QColor divider{0xE6, 0xE0, 0xD8};
inline const QColor destructive{0xF4, 0x43, 0x36};        // red: deleting
inline const QColor command{0x00, 0xAC, 0xD7};            // cyan: command groups
inline const QColor note{0x4C, 0xAF, 0x50};               // green: notes, running tasks
inline const QColor starred{0xFF, 0x98, 0x00};            // orange: starred items
inline const QColor warning{0xE6, 0x7E, 0x00};            // a notice that asks for care, not an error
inline const QColor previewBackground{0xF6, 0xF6, 0xF6};  // behind rendered Markdown beside the editor
inline const QColor hoverOverlay{0x23, 0x19, 0x18, 0x12}; // laid over a surface under the pointer
inline const QColor pressOverlay{0x23, 0x19, 0x18, 0x22};
inline const QColor barrier{0x1A, 0x12, 0x10, 0x52};        // the darkened barrier behind modals
inline const QColor darkBarrier{0x00, 0x00, 0x00, 0xDE};    // the near-black barrier behind the terminal
inline const QColor pillGlass{0xFF, 0xFF, 0xFF, 0xD9};      // translucent white of the navigation pill
inline const QColor pillGlassEdge{0xFF, 0xFF, 0xFF, 0xE6};  // the navigation pill's outline
inline const QColor floatingButton{0xFF, 0xFF, 0xFF, 0xE6}; // round buttons floating over a page
inline const QColor pageHint{0xB8, 0xB2, 0xAA};             // large hints on an empty page
inline const QColor hoverOnFill{0xFF, 0xFF, 0xFF, 0x1E};    // laid over an accent or dark button under the pointer
inline const QColor confirmHover{0xFF, 0xFF, 0xFF, 0x28};   // the bubble dialog's confirm button under the pointer
inline const QColor shadowTint{0x3A, 0x24, 0x1C};           // colour of drop shadows (their alpha comes from the shape)

// The terminal dialog (dark, on the terminal's own background).
inline const QColor terminalIcon{0xBD, 0xBD, 0xBD};
inline const QColor terminalDivider{0xFF, 0xFF, 0xFF, 0x28};

// The home page's picture banner.
inline const QColor bannerBackdrop{0x00, 0x00, 0x00};    // behind the pictures, and before they load
inline const QColor bannerScrim{0x00, 0x00, 0x00, 0x59}; // over the pictures, so the quote reads

// Canvas node cards.
inline const QColor cardBorder{0xE0, 0xDA, 0xD2};
inline const QColor cardHeaderLine{0xEE, 0xEE, 0xEE};       // under a card's header, above its footer
inline const QColor cardHint{0xBD, 0xBD, 0xBD};             // the empty note's hint
inline const QColor toggleTrack{0xF0, 0xF0, 0xF0};          // the note's edit/preview switch
inline const QColor toggleSelected{0x00, 0x00, 0x00, 0x12}; // its chosen option
inline const QColor imageFrame{0x21, 0x96, 0xF3, 0x80};     // a picture's outline while selected
inline const QColor imageHandle{0x21, 0x96, 0xF3};          // a picture's resize handles
inline const QColor imagePlaceholder{0xBD, 0xBD, 0xBD};     // a picture node without a file
inline const QColor imageLoading{0xE8, 0xE4, 0xDE};         // a picture not decoded yet
inline const QColor taskRowFill{0xF6, 0xF8, 0xFA};          // a stopped task's row on the canvas card
inline const QColor deleteHover{0xFF, 0xEB, 0xEE};          // under a delete button with the pointer on it

// Command tasks, running and stopped (canvas card and commands board).
inline const QColor taskRunning{0x2E, 0x7D, 0x32};     // play icons, running names
inline const QColor taskRunningTint{0xE8, 0xF5, 0xE9}; // rows and icon circles of running tasks
inline const QColor taskStop{0xD3, 0x2F, 0x2F};        // stop icons and "Stop All"
inline const QColor taskIdleCircle{0xEE, 0xEE, 0xEE};  // icon circles of stopped tasks
inline const QColor taskIdleIcon{0x9E, 0x9E, 0x9E};

// Radii and metrics in logical pixels.
inline constexpr int cardRadius = 16;
inline constexpr int panelRadius = 24;
inline constexpr int menuRadius = 12;
inline constexpr int tileRadius = 10;

// Material Design icon glyphs (the icon font's code points).
namespace glyph {
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t sort = 0xe164;
inline constexpr char16_t canvas = 0xe871;   // dashboard
inline constexpr char16_t document = 0xe873; // description
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t command = 0xeb8e; // terminal
inline constexpr char16_t note = 0xf1fc;    // sticky_note_2
inline constexpr char16_t home = 0xe88a;
inline constexpr char16_t menu = 0xe5d2;
inline constexpr char16_t minimize = 0xe931;
inline constexpr char16_t maximize = 0xe3c6; // crop_square
inline constexpr char16_t restore = 0xe3e0;  // filter_none
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t deleteItem = 0xe872;
inline constexpr char16_t play = 0xe037;
inline constexpr char16_t stop = 0xe047;
inline constexpr char16_t restart = 0xe042; // replay
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t splitView = 0xe949;    // vertical_split
inline constexpr char16_t preview = 0xe8f4;      // visibility
inline constexpr char16_t errorIcon = 0xe000;    // error
inline constexpr char16_t recenter = 0xe87a;     // explore (a compass)
inline constexpr char16_t bringToFront = 0xe882; // flip_to_front
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t previousMatch = 0xe316; // keyboard_arrow_up
inline constexpr char16_t nextMatch = 0xe313;     // keyboard_arrow_down
// Home dashboard.
inline constexpr char16_t star = 0xe838;
} // namespace glyph

// Palette, fonts and the icon font for the whole application; call once after the QApplication.
void apply(QApplication& application);

// The interface font at a pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// The application's logo (an asset of the app library) at size × size logical pixels, sharp at
// the screen's pixel ratio; drawn from the pictures pre-scaled at build time. Empty where the
// assets are not linked in.
QPixmap logo(int size);
// The logo for the window system (task bar, switcher).
QIcon windowIcon();

// The Material Design icon font (compiled in) at the given pixel size.
QFont iconFont(int pixelSize);
// Paints one glyph centred in rect.
void paintIcon(QPainter& painter, const QRectF& rect, char16_t glyph, int size, const QColor& color);

// One line of plain text in the painter's font, aligned in box by flags (horizontal and vertical
// alignment only) and elided as asked when wider than box. Drawn from a layout kept from an earlier
// paint of the same text in the same font: shaping is most of the cost of drawing a short label,
// and pages paint the same labels on every visit.
void paintLine(QPainter& painter, const QRectF& box, int flags, const QString& text,
               Qt::TextElideMode elide = Qt::ElideNone);

// Paints a widget as draw paints it, from a picture kept from an earlier paint of a widget of the
// same key and size: what a page shows again on every visit is drawn once. The key names all that
// the drawing depends on besides the size; the painter draw receives starts as a widget's does
// (its font and text colour). A widget that lies on a plain colour names it as backdrop: the picture
// is then drawn on it, opaque, and copied rather than blended onto the screen.
void paintKept(QWidget& widget, const QString& key, const std::function<void(QPainter&)>& draw,
               const QColor& backdrop = Qt::transparent);
// The same for a part of a widget that paints several: rect in the widget's coordinates, drawn
// with painter (open on the widget); draw paints the part with its top left at the origin.
void paintKeptPart(QPainter& painter, const QWidget& widget, const QRect& rect, const QString& key,
                   const std::function<void(QPainter&)>& draw, const QColor& backdrop = Qt::transparent);

// Text at a display size, drawn (and measured) as the body-size font of the same weight scaled up:
// large headings then load no font of their own. flags as for QPainter::drawText.
void paintScaledText(QPainter& painter, const QRectF& rect, int flags, const QString& text, int pixelSize,
                     QFont::Weight weight);
QSizeF scaledTextSize(const QString& text, int pixelSize, QFont::Weight weight);

// Draws the rounded rectangle rect (whole logical pixels) as shape::roundedRect computes it, at the
// pixel ratio of the painter's device: fill inside, a border of borderWidth inside the edge.
void paintRoundedShape(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill,
                       const QColor& border = QColor(), qreal borderWidth = 0);

// Fills a rounded rectangle quickly (a radius past half the shorter side makes a pill): the
// straight parts as plain rectangles, only the corners antialiased (a whole antialiased path costs
// several times more on large panels). With a border width, the rectangle is filled in border
// first and the inside on top of it.
void fillRoundedRect(QPainter& painter, const QRect& rect, int radius, const QColor& fill,
                     const QColor& border = QColor(), int borderWidth = 0);

// Style-sheet rules for a thin, arrowless vertical scroll bar with a faint handle.
QString thinScrollBarStyleSheet();

// A thin line in a colour (the divider colour unless told), sized by its caller or its layout.
QWidget* dividerLine(QWidget* parent, const QColor& color = divider);

// Colours a label's (or any widget's) text through its palette.
void setTextColor(QWidget* widget, const QColor& color);

// A soft shadow below widget, in the manner of Material elevation (blur radius and vertical offset),
// for its rounded-rect shape (a negative corner radius: fully rounded ends).
void addShadow(QWidget* widget, qreal blurRadius = 24, qreal offsetY = 6, int alpha = 40, qreal cornerRadius = -1);

} // namespace benchloft::theme
