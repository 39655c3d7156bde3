#include "services/markdown/markdown_renderer.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace benchloft;

class TestMarkdownRenderer : public QObject {
    Q_OBJECT

private slots:
    // What GitHub-flavoured constructs become in the HTML QTextDocument reads.
    void html_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nominal: open task box") << "- [ ] write" << "&#x2610;</span>&nbsp;write";
        QTest::newRow("nominal: done task box") << "- [x] ship" << "&#x2611;</span>&nbsp;ship";
        QTest::newRow("nominal: strikethrough") << "~~old~~" << "<del>old</del>";
        QTest::newRow("nominal: bare link") << "see www.example.com" << "<a href=\"http://www.example.com\">";
        QTest::newRow("nominal: fenced code") << "```sh\nls -l\n```" << "<pre><code class=\"language-sh\">ls -l";
        QTest::newRow("nominal: non-ASCII text kept") << "# Grüße ✓" << "<h1>Grüße ✓</h1>";
        QTest::newRow("robustness: markup in code is escaped") << "`<b>`" << "<code>&lt;b&gt;</code>";
    }
    void html()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        const QString html = markdown::toHtml(markdown);
        QVERIFY2(html.contains(expected), qPrintable(html));
    }

    // Each top-level block's HTML stands alone, whatever it nests.
    void splitsAtTopLevelBlocks()
    {
        const markdown::HtmlBlocks blocks = markdown::toHtmlBlocks(
            "# Title\n\nSome <b>raw</b> text\n\n- one\n  - nested\n- <ul> two\n\n```\n</ul>\n```\n\n"
            "| a |\n|---|\n| b |\n\n---\n> quote\n");
        QStringList starts;
        qsizetype from = 0;
        for (qsizetype end : blocks.ends) {
            const QByteArray block = blocks.html.mid(from, end - from);
            starts << QString::fromUtf8(block.left(block.indexOf('>') + 1));
            from = end;
        }
        QCOMPARE(from, blocks.html.size());
        QCOMPARE(starts, QStringList({"<h1>", "<p>", "<ul>", R"(<table class="code" width="100%" cellspacing="0" cellpadding="10">)",
                                 "<table>", "<hr />", "<blockquote>"}));
    }

    void tableBecomesATableInTheDocument()
    {
        QTextDocument document;
        markdown::render(document, "| Name | Count |\n|---|---:|\n| apples | 3 |\n| pears | 5 |\n");
        QTextTable* table = nullptr;
        for (QTextFrame* frame : document.rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable*>(frame);
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->cellAt(2, 0).firstCursorPosition().block().text(), QString("pears"));
    }
};

QTEST_MAIN(TestMarkdownRenderer)
#include "tst_markdown_renderer.moc"
