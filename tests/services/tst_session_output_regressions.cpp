// Replays the inputs kept in fuzz/regressions through the fuzz driver of the session's output
// path, so every case the fuzzer once found keeps running in the normal suite (and in the asan
// preset).
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

class TestSessionOutputRegressions : public QObject {
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* folder : {BENCHLOFT_FUZZ_DIR "/regressions", BENCHLOFT_FUZZ_DIR "/corpus"}) {
            const QDir dir(QString::fromUtf8(folder));
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(QStringLiteral("robustness: ") + dir.dirName() + QLatin1Char('/') + name))
                    << dir.filePath(name);
        }
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        static_cast<size_t>(bytes.size())),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestSessionOutputRegressions)
#include "tst_session_output_regressions.moc"
