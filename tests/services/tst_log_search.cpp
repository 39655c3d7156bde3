/*
 * Checks LogSearch on log files that contain terminal control sequences. Matching ignores case and
 * the sequences themselves, while line numbers count from zero and match text is the line with the
 * sequences removed. The large test writes a million lines and exercises the untilLine limit, the
 * match cap, stretch() and countLines(). write() gives each log its own numbered file in a
 * temporary folder.
 */
#include "services/terminal/log_search.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace benchloft;

class TestLogSearch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Each call bumps the counter, so names run log-1.log, log-2.log and no file is reused.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("log-%1.log").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    int m_files = 0;

private slots:
    void findsTextBetweenControlSequences_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<QString>("shown"); // the first match's line
        QTest::newRow("nominal: plain lines")
            << QByteArray("a\nfind me\nb\nFIND ME too\n") << "find me" << QList<qint64>{1, 3} << "find me";
        // "er" and "ror" are coloured separately yet still match "error"; the trailing carriage
        // return is not part of the shown text.
        QTest::newRow("nominal: coloured piece by piece")
            << QByteArray("\x1b[31mer\x1b[0m\x1b[1mror\x1b[0m: x\r\n") << "error" << QList<qint64>{0} << "error: x";
        QTest::newRow("nominal: titles and strings are not text")
            << QByteArray("\x1b]0;needle title\x07plain\n\x1bP1;needle\x1b\\dcs\nneedle\n") << "needle"
            << QList<qint64>{2} << "needle";
        QTest::newRow("nominal: non-ASCII, any case")
            << QByteArray("Grüße\nGRÜSSE\ngrüße\n") << "GRÜßE" << QList<qint64>{0, 2} << "Grüße";
        QTest::newRow("robustness: last line without a line feed")
            << QByteArray("a\nend here") << "here" << QList<qint64>{1} << "end here";
        // The unfinished sequence at the end is dropped and the text before it still matches.
        QTest::newRow("robustness: sequence cut by the end") << QByteArray("x\x1b[3") << "x" << QList<qint64>{0} << "x";
    }
    void findsTextBetweenControlSequences()
    {
        QFETCH(QByteArray, log);
        QFETCH(QString, text);
        QFETCH(QList<qint64>, lines);
        QFETCH(QString, shown);
        const LogSearch::Result result = LogSearch::find(write(log), text);
        QList<qint64> found;
        for (const LogSearch::Match& match : result.matches)
            found << match.line;
        QCOMPARE(found, lines);
        // The first match's text is the stripped line, not the raw bytes.
        QCOMPARE(result.matches.front().text, shown);
        QVERIFY(result.complete);
    }

    // A million-line log: streamed, found quickly, limited to the part before untilLine, and a
    // stretch of it read for the viewer.
    void aMillionLinesAreSearchedInChunks()
    {
        QByteArray log;
        log.reserve(40 * 1000 * 1000);
        for (int i = 0; i < 1000000; ++i) {
            log += "\x1b[90m12:00:00\x1b[0m line ";
            log += QByteArray::number(i);
            log += i % 250000 == 7 ? " \x1b[31mFAILED\x1b[0m\n" : " ok\n";
        }
        const QString path = write(log);
        // Frees the roughly 40 MB buffer before the search.
        log.clear();
        QElapsedTimer timer;
        timer.start();
        const LogSearch::Result all = LogSearch::find(path, QStringLiteral("failed"));
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(all.matches.size(), size_t(4));
        QCOMPARE(all.matches[1].line, qint64(250007));
        QCOMPARE(all.matches[1].text, QString("12:00:00 line 250007 FAILED"));
        QCOMPARE(all.lines, qint64(1000000));
        // The time is only logged, never asserted.
        qInfo("searched 1,000,000 lines in %lld ms", elapsed);
        const LogSearch::Result older = LogSearch::find(path, QStringLiteral("failed"), 500000);
        QCOMPARE(older.matches.size(), size_t(2));
        // -1 sets no line limit and 3 caps the matches; stopping at the cap leaves the result
        // incomplete.
        const LogSearch::Result first = LogSearch::find(path, QStringLiteral("line"), -1, 3);
        QCOMPARE(first.matches.size(), size_t(3));
        QVERIFY(!first.complete);
        QCOMPARE(LogSearch::stretch(path, 250006, 2), QString("12:00:00 line 250006 ok\n12:00:00 line 250007 FAILED"));
        QCOMPARE(LogSearch::countLines(path), qint64(1000000));
    }
};

QTEST_GUILESS_MAIN(TestLogSearch)
#include "tst_log_search.moc"
