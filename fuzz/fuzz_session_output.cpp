// Drives the session's output path with arbitrary bytes: raw chunks handed to a TerminalScreen
// (its parser and screen store, as the I/O thread does; now and then as text through
// feedOutput()), with resizes, scrolling, selection, copying, changed-row queries, row reads and key
// input through two viewports in between. Build with -DBENCHLOFT_BUILD_FUZZ=ON and clang.
#include "services/terminal/terminal_screen.h"
#include "services/terminal/terminal_viewport.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using benchloft::TerminalScreen;
using benchloft::TerminalViewport;

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    QByteArray bytes(size_t n)
    {
        n = std::min(n, m_size - m_pos);
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerminalScreen screen;
    qsizetype sent = 0;
    screen.setInputHandler([&](const QByteArray& bytes) { sent += bytes.size(); });
    Reader in(data, size);
    TerminalViewport views[2];
    TerminalScreen::RowBuffer row;
    TerminalScreen::Snapshot snapshot;
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        TerminalViewport& view = views[(op >> 7) & 1];
        switch (op % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            // Mostly output: the common path.
            const QByteArray chunk = in.bytes(1 + in.byte() * (op % 5 + 1));
            if (op % 10 == 4)
                screen.feedOutput(QString::fromUtf8(chunk));
            else
                screen.feedOutputUtf8(chunk);
            views[0].follow(screen);
            if (op & 0x40)
                views[1].follow(screen); // the other view may fall behind for a while
            break;
        }
        case 5:
            screen.resize(in.byte() % 200, in.byte() % 70); // the screen clamps what it must
            break;
        case 6:
            if (in.byte() & 1)
                view.scrollUp(screen, in.byte() * 4);
            else
                view.scrollDown(in.byte());
            break;
        case 7: {
            const int column = in.byte() % 220 - 10, line = in.byte() % 80 - 5;
            switch (in.byte() % 4) {
            case 0:
                view.startSelection(screen, column, line);
                break;
            case 1:
                view.extendSelection(screen, column, line);
                break;
            case 2:
                (void)screen.selectedText(view);
                break;
            default:
                view.clearSelection();
                break;
            }
            break;
        }
        case 8: {
            const uint8_t k = in.byte();
            const auto modifiers = TerminalScreen::Modifiers(in.byte() & 7);
            if (k & 0x80)
                screen.sendCharacter(static_cast<char32_t>(k & 0x7f), modifiers);
            else
                screen.sendKey(static_cast<TerminalScreen::Key>(k % (int(TerminalScreen::Key::F12) + 1)), modifiers);
            break;
        }
        default:
            if (const uint8_t pick = in.byte(); pick % 16 == 0)
                (void)screen.text();
            else if (pick % 16 == 1)
                (void)view.takeChangedRows(screen);
            else if (pick % 16 == 2)
                (void)screen.readRow(view, in.byte() % 80 - 5, row);
            else
                screen.snapshot(view, in.byte() % 40 - 5, in.byte() % 40, snapshot);
            screen.paste(QString::fromUtf8(in.bytes(in.byte() % 32)));
            break;
        }
    }
    return sent < 0;
}
