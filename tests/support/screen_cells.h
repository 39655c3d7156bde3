#pragma once

#include "services/terminal/terminal_screen.h"
#include "services/terminal/terminal_viewport.h"

#include <QList>
#include <QString>

namespace benchloft::test {

// One cell of a terminal screen as a test compares it: its text and resolved colours. Read
// through the screen's row API (TerminalScreen::readRow), as a view reads it.
struct Cell {
    QString text;  // empty for a blank cell; may hold combining characters
    int width = 1; // 2 for the first cell of a wide character, 0 for the cell it covers
    QRgb foreground = TerminalScreen::defaultForeground; // inverse already applied
    QRgb background = TerminalScreen::defaultBackground;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool blink = false;
    bool inverse = false;
    bool dim = false;
    bool strikeOut = false;
    bool selected = false;
};

// Every row of the view (the bottom of the buffer without a viewport), columns() cells each.
inline QList<QList<Cell>> cells(const TerminalScreen& screen, const TerminalViewport& viewport = {})
{
    QList<QList<Cell>> grid;
    TerminalScreen::RowBuffer buffer;
    for (int row = 0; screen.readRow(viewport, row, buffer); ++row) {
        QList<Cell>& out = grid.emplace_back(qsizetype(buffer.cells.size()));
        for (size_t x = 0; x < buffer.cells.size(); ++x) {
            const TerminalScreen::RowCell& source = buffer.cells[x];
            const TerminalScreen::CellStyle& style = buffer.styles[source.style];
            Cell& cell = out[qsizetype(x)];
            if (source.content & TerminalScreen::clusterFlag) {
                cell.text = buffer.clusters[source.content & ~TerminalScreen::clusterFlag];
            } else if (source.content != 0) {
                const auto code = char32_t(source.content);
                cell.text = QString::fromUcs4(&code, 1);
            }
            cell.width = source.width;
            cell.foreground = TerminalScreen::foregroundOf(style);
            cell.background = TerminalScreen::backgroundOf(style);
            cell.inverse = style.flags & TerminalScreen::InverseStyle;
            cell.bold = style.flags & TerminalScreen::BoldStyle;
            cell.dim = style.flags & TerminalScreen::DimStyle;
            cell.italic = style.flags & TerminalScreen::ItalicStyle;
            cell.underline = style.flags & TerminalScreen::UnderlineStyle;
            cell.blink = style.flags & TerminalScreen::BlinkStyle;
            cell.strikeOut = style.flags & TerminalScreen::StrikeOutStyle;
            cell.selected = source.selected;
        }
    }
    return grid;
}

} // namespace benchloft::test
