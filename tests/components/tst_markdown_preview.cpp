#include "components/markdown_preview.h"
#include "components/markdown_text_document.h"
#include "services/markdown/markdown_renderer.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

using namespace benchloft;

class TestMarkdownPreview : public QObject {
    Q_OBJECT

private slots:
    // A picture of a local file is read off the UI thread: the first layout has no room for it,
    // and the block is laid out again once it is decoded. Its title is its tool tip. A picture on
    // the network is never asked for.
    void picturesLoadOffTheUiThreadAndNeverFromTheNetwork()
    {
        test::TempHome home;
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        QVERIFY(home.writeFile("pictures/red dot.png", png));
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));

        MarkdownPreview preview;
        preview.resize(600, 400);
        preview.show();
        qreal firstHeight = -1;
        connect(&preview, &MarkdownPreview::rendered, &preview,
                [&] { firstHeight = preview.blockDocument(0)->size().height(); });
        preview.setMarkdown(QString("![red](<%1/pictures/red dot.png> \"A red picture\")\n\n"
                                    "<img src=\"http://127.0.0.1:%2/remote.png\">\n")
                                .arg(home.path())
                                .arg(server.serverPort()));
        QTRY_VERIFY(firstHeight >= 0);
        QVERIFY2(firstHeight < 60, qPrintable(QString::number(firstHeight)));
        QTRY_VERIFY(preview.blockDocument(0)->size().height() >= 120);

        const QPoint overPicture(24 + 40, 24 + 60); // the preview's insets, then inside the picture
        QHelpEvent help(QEvent::ToolTip, overPicture, preview.viewport()->mapToGlobal(overPicture));
        QApplication::sendEvent(preview.viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QString("A red picture"));

        auto* remote = qobject_cast<MarkdownTextDocument*>(preview.blockDocument(1));
        QVERIFY(remote);
        QVERIFY(remote->waitingPictures().isEmpty());
        QTest::qWait(100);
        QVERIFY(!server.hasPendingConnections());
    }

    // A long document costs layout only near what is shown: far blocks keep estimated heights
    // until the view comes near them.
    void onlyTheNeighbourhoodOfTheViewIsLaidOut()
    {
        MarkdownPreview preview;
        preview.resize(600, 400);
        preview.show();
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("Paragraph %1 of a long document.\n\n").arg(i);
        QSignalSpy rendered(&preview, &MarkdownPreview::rendered);
        preview.setMarkdown(text);
        QTRY_VERIFY(!preview.isRendering() && !rendered.isEmpty());
        // Let every idle slice run.
        qint64 before = -1;
        while (before != preview.layoutCount()) {
            before = preview.layoutCount();
            QTest::qWait(50);
        }
        QCOMPARE(preview.blockCount(), 3000);
        QVERIFY2(preview.layoutCount() < 300, qPrintable(QString::number(preview.layoutCount())));

        preview.verticalScrollBar()->setValue(preview.verticalScrollBar()->maximum());
        QTRY_VERIFY(preview.layoutCount() > before);
        QVERIFY(preview.layoutCount() < 600);
    }

    // Edits typed in bursts and one by one: each shown at once from a render of the blocks around
    // it, then checked against a whole parse in the background; what stays shown is exactly what a
    // whole parse renders.
    void editsEndShownAsAWholeParseRendersThem()
    {
        MarkdownPreview preview;
        preview.resize(600, 400);
        preview.show();
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("## Part %1\n\n- item\n- item\n\n```sh\necho %1\n```\n\nText of %1.\n\n").arg(i);
        preview.setMarkdown(text);
        QTRY_VERIFY(!preview.isRendering() && !preview.isVerifying());
        QSignalSpy verified(&preview, &MarkdownPreview::verified);

        QRandomGenerator random(7);
        const QStringList typed = {"x", "\n", "\n\n", "```", "- ", "> ", "|---|", " "};
        for (int burst = 0; burst < 30; ++burst) {
            for (int key = 0; key < 5; ++key) {
                const int at = int(random.bounded(text.size()));
                if (random.bounded(4) == 0)
                    text.remove(at, 1);
                else
                    text.insert(at, typed[random.bounded(typed.size())]);
                preview.setMarkdown(text);
            }
            QTRY_VERIFY(!preview.isRendering());
            QCOMPARE(preview.shownHtml(), markdown::toHtml(QByteArrayView(text.toUtf8()), true));
        }
        QTRY_VERIFY(!preview.isVerifying());
        QVERIFY(!verified.isEmpty());
        QCOMPARE(preview.shownHtml(), markdown::toHtml(QByteArrayView(text.toUtf8()), true));
    }

    // A table keeps its words whole: in a narrow view its columns grow to their longest word and
    // the text scrolls sideways; a table that fits, and other text, never do.
    void tablesKeepWordsWholeAndScrollSideways_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("narrow: wider than the view") << 260 << true;
        QTest::newRow("wide: fits") << 900 << false;
    }
    void tablesKeepWordsWholeAndScrollSideways()
    {
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        MarkdownPreview preview;
        preview.resize(width, 400);
        preview.show();
        preview.setMarkdown("A paragraph of ordinary words that wraps as usual.\n\n"
                            "| Name | Description | Owner | Status |\n|---|---|---|---|\n"
                            "| Renderer | Turns Markdown into HTML | Somebody | Finished |\n");
        QTRY_VERIFY(!preview.isRendering());
        QCOMPARE(preview.blockCount(), 2);
        QTextDocument* table = preview.blockDocument(1);
        for (QTextBlock block = table->begin(); block.isValid(); block = block.next())
            if (!block.text().contains(' '))
                QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
        QCOMPARE(preview.horizontalScrollBar()->maximum() > 0, scrolls);
        QVERIFY(preview.blockDocument(0)->size().width() <= width);
    }

    void localPaths_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("local: absolute path") << "/home/me/a b.png"
                                              << "/home/me/a b.png";
        QTest::newRow("local: percent-encoded path") << "/home/me/f%C3%B6%C3%B6.png"
                                                     << "/home/me/föö.png";
        QTest::newRow("local: file URL") << "file:///home/me/a.png"
                                         << "/home/me/a.png";
        QTest::newRow("ignored: http") << "http://example.com/a.png"
                                       << "";
        QTest::newRow("ignored: https") << "https://example.com/a.png"
                                        << "";
        QTest::newRow("ignored: protocol-relative") << "//example.com/a.png"
                                                    << "";
        QTest::newRow("ignored: file URL on another host") << "file://server/a.png"
                                                           << "";
        QTest::newRow("ignored: data URL") << "data:image/png;base64,AAAA"
                                           << "";
        QTest::newRow("ignored: relative without a base") << "pictures/a.png"
                                                          << "";
    }
    void localPaths()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QCOMPARE(MarkdownTextDocument::localPath(QUrl(url)), path);
    }
};

QTEST_MAIN(TestMarkdownPreview)
#include "tst_markdown_preview.moc"
