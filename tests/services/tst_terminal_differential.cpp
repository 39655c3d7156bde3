// Replays recorded program output (terminal_corpus/*.bin, made by record.py there) into our
// terminal and into tmux, a well-kept emulator, at the same size, and compares the grids cell by
// cell: text, width, colours and attributes, and the cursor. tmux's grid comes from
// `capture-pane -p -e -N`, drawn row by row into a fresh screen.
#include "services/terminal/terminal_screen.h"
#include "support/screen_cells.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace benchloft;

namespace {

constexpr int columns = 80;
constexpr int rows = 24;

QString describe(const test::Cell& c)
{
    return QStringLiteral("'%1' w%2 fg %3 bg %4%5%6%7%8%9%10")
               .arg(c.text)
               .arg(c.width)
               .arg(c.foreground, 8, 16)
               .arg(c.background, 8, 16)
               .arg(QLatin1String(c.bold ? " bold" : ""), QLatin1String(c.dim ? " dim" : ""),
                    QLatin1String(c.italic ? " italic" : ""), QLatin1String(c.underline ? " underline" : ""),
                    QLatin1String(c.inverse ? " inverse" : ""), QLatin1String(c.blink ? " blink" : "")) +
           (c.strikeOut ? QStringLiteral(" strike") : QString());
}

// A space and a never-written cell look alike; tmux writes spaces where it clears.
QString shown(const test::Cell& c)
{
    return c.text == QLatin1String(" ") ? QString() : c.text;
}

bool same(const test::Cell& a, const test::Cell& b)
{
    return shown(a) == shown(b) && a.width == b.width && a.foreground == b.foreground && a.background == b.background &&
           a.bold == b.bold && a.dim == b.dim && a.italic == b.italic && a.underline == b.underline &&
           a.inverse == b.inverse && a.blink == b.blink && a.strikeOut == b.strikeOut;
}

} // namespace

class TestTerminalDifferential : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_socket;
    QString m_config;

    QByteArray tmux(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("tmux"), QStringList{"-L", m_socket, "-f", m_config} + arguments);
        if (!process.waitForFinished(20000))
            qWarning("tmux did not answer: %s", qPrintable(arguments.join(QLatin1Char(' '))));
        return process.readAllStandardOutput();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
            QSKIP("tmux is not installed");
        m_socket = QStringLiteral("bl-differential-%1").arg(getpid());
        m_config = m_work.filePath(QStringLiteral("tmux.conf"));
        QFile config(m_config);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("set -g status off\nset -g history-limit 100\n");
        config.close();
        // One session lives throughout, so the server does not exit between rows.
        tmux({"new-session", "-d", "-s", "keeper", "exec sleep 1000"});
    }

    void cleanupTestCase()
    {
        if (!m_socket.isEmpty())
            tmux({QStringLiteral("kill-server")});
    }

    void gridMatchesTmux_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(BENCHLOFT_TERMINAL_CORPUS));
        for (const QString& name : corpus.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(QStringLiteral("nominal: ") + name.chopped(4))) << corpus.filePath(name);
    }
    void gridMatchesTmux()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        TerminalScreen ours;
        ours.resize(columns, rows);
        ours.feedOutputUtf8(bytes);

        // The bytes reach tmux's pane unchanged: the pane's terminal is raw, so no CR is added. The
        // answer to one more cursor report than the stream asks for proves tmux has parsed it all.
        const QString session = QFileInfo(path).baseName();
        const qsizetype reports = bytes.count("\x1b[6n") + 1;
        const QString script = QStringLiteral("stty raw -echo; cat '%1'; printf '\\033[6n'; "
                                              "for i in $(seq %4); do read -r -s -d R _; done; "
                                              "tmux -L %2 wait-for -S %3; exec sleep 1000")
                                   .arg(path, m_socket, session)
                                   .arg(reports);
        tmux({"new-session", "-d", "-x", QString::number(columns), "-y", QString::number(rows), "-s", session, "bash",
              "-c", script});
        tmux({"wait-for", session});
        const QByteArray captured = tmux({"capture-pane", "-p", "-e", "-N", "-t", session});
        const QList<QByteArray> cursor =
            tmux({"display", "-p", "-t", session, "#{cursor_x} #{cursor_y}"}).trimmed().split(' ');
        tmux({"kill-session", "-t", session});

        TerminalScreen theirs;
        theirs.resize(columns, rows);
        // tmux shows line drawing by shifting to G1, which it expects to be the DEC graphics set.
        theirs.feedOutputUtf8("\x1b)0");
        const QList<QByteArray> lines = captured.split('\n');
        for (int row = 0; row < std::min<int>(rows, static_cast<int>(lines.size())); ++row)
            theirs.feedOutputUtf8("\x1b[" + QByteArray::number(row + 1) + ";1H" + lines[row]); // attributes carry over

        const auto a = test::cells(ours), b = test::cells(theirs);
        QStringList differences;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (!same(a[row][column], b[row][column]))
                    differences << QStringLiteral("row %1 column %2: ours %3, tmux %4")
                                       .arg(row)
                                       .arg(column)
                                       .arg(describe(a[row][column]), describe(b[row][column]));
            }
        }
        QString both;
        for (int row = 0; row < rows && !differences.isEmpty(); ++row)
            both += QStringLiteral("%1 ours |%2|\n%1 tmux |%3|\n")
                        .arg(row, 2)
                        .arg(ours.lineText(row), theirs.lineText(row));
        // Where tmux itself departs from a VT100 and xterm: it homes the cursor to the screen's
        // corner when margins are set in origin mode (vttest checks the top margin), and after a
        // character in the last column it keeps the cursor beyond the margin, so a cursor-back
        // lands one column further right (vttest's 132-column frame drawn in 80 columns).
        QEXPECT_FAIL("nominal: vttest-19", "tmux ignores origin mode when setting margins", Abort);
        QEXPECT_FAIL("nominal: vttest-02", "tmux moves back from beyond the last column", Abort);
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("%1 cells differ, first: %2\n%3")
                                                       .arg(differences.size())
                                                       .arg(differences.mid(0, 5).join(QLatin1String("\n")), both)));
        QCOMPARE(cursor.size(), 2);
        QCOMPARE(ours.cursorPosition(), QPoint(cursor[0].toInt(), cursor[1].toInt()));
    }
};

QTEST_GUILESS_MAIN(TestTerminalDifferential)
#include "tst_terminal_differential.moc"
