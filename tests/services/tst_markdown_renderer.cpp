/*
 * Data-driven Qt tests for the markdown renderer. Each case feeds markdown to markdown::toHtml,
 * toHtmlBlocks, render or renderEdit and checks part of the resulting HTML or QTextDocument. The
 * html rows pin GFM output details: task boxes, entity decoding, percent-encoded destinations, the
 * tag filter, tables, quotes and code highlighting spans. The other cases check run links on shell
 * fences, the split into top-level blocks with byte offsets in ends, bounded nesting depth, the
 * cutting of long paragraphs, and that edit rendering matches a whole parse. The cases share no
 * state: each builds its own input and document.
 */
#include "services/markdown/markdown_renderer.h"
#include "services/markdown/rendered_markdown.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace benchloft;

// Each private slot is a test that QTest runs, and a slot named X_data supplies the rows that slot
// X reads with QFETCH.
class TestMarkdownRenderer : public QObject {
    Q_OBJECT

private slots:
    // What GitHub-flavoured constructs become in the HTML QTextDocument reads.
    void html_data()
    {
        // A row passes when expected appears anywhere in the HTML, so each expected value is a
        // fragment, not the whole output.
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        // A task item becomes a span holding a ballot-box character reference followed by a
        // non-breaking space, not a checkbox input.
        QTest::newRow("nominal: open task box") << "- [ ] write"
                                                << "&#x2610;</span>&nbsp;write";
        QTest::newRow("nominal: done task box") << "- [x] ship"
                                                << "&#x2611;</span>&nbsp;ship";
        QTest::newRow("nominal: strikethrough") << "~~old~~"
                                                << "<del>old</del>";
        QTest::newRow("nominal: bare link") << "see www.example.com"
                                            << "<a href=\"http://www.example.com\">";
        QTest::newRow("nominal: fenced code") << "```sh\nls -l\n```"
                                              << "<pre><code class=\"language-sh\">ls -l";
        // Non-ASCII text must come through as characters, not as numeric references.
        QTest::newRow("nominal: non-ASCII text kept") << "# Grüße ✓"
                                                      << "<h1>Grüße ✓</h1>";
        QTest::newRow("robustness: markup in code is escaped") << "`<b>`"
                                                               << "<code>&lt;b&gt;</code>";

        // Character references: QTextDocument knows only HTML 4's names, so all are decoded here.
        QTest::newRow("entities: named HTML5")
            << "&nbsp; &amp; &copy; &AElig; &Dcaron;\n&frac34; &HilbertSpace; &DifferentialD;\n"
               "&ClockwiseContourIntegral; &ngE;"
            << "<p>\u00A0 &amp; © Æ Ď\n¾ ℋ ⅆ\n∲ ≧\u0338</p>";
        // &#0; gives U+FFFD rather than a NUL in the output.
        QTest::newRow("entities: decimal, NUL as U+FFFD") << "&#35; &#1234; &#992; &#0;"
                                                          << "<p># Ӓ Ϡ \uFFFD</p>";
        // &#X22; decodes to a double quote, which HTML escaping then writes as &quot;.
        QTest::newRow("entities: hexadecimal") << "&#X22; &#XD06; &#xcab;"
                                               << "<p>&quot; ആ ಫ</p>";
        // An unknown name is not a reference, so its ampersand is escaped as ordinary text.
        QTest::newRow("entities: undefined names stay text") << "&MadeUpEntity; &ThisIsNotDefined;"
                                                             << "<p>&amp;MadeUpEntity; &amp;ThisIsNotDefined;</p>";
        // In the destination the decoded ö is percent-encoded as its two UTF-8 bytes, while in the
        // title it stays a character.
        QTest::newRow("entities: in destination and title") << "[foo](/f&ouml;&ouml; \"f&ouml;&ouml;\")"
                                                            << "<a href=\"/f%C3%B6%C3%B6\" title=\"föö\">foo</a>";
        QTest::newRow("entities: in a code block's info string") << "``` f&ouml;&ouml;\nfoo\n```"
                                                                 << "<code class=\"language-föö\">foo";

        // Destinations are percent-encoded; what is encoded already and the reserved set stay.
        QTest::newRow("links: space in destination") << "[link](</my uri>)"
                                                     << "<a href=\"/my%20uri\">link</a>";
        // The existing %20 is kept rather than becoming %2520, and ä from an entity and ö typed
        // directly are encoded alike.
        QTest::newRow("links: non-ASCII encoded, %xx kept") << "[link](foo%20b&auml;/föö)"
                                                            << "<a href=\"foo%20b%C3%A4/f%C3%B6%C3%B6\">";
        // Inside an autolink a backslash is literal, so each backslash and the [ are
        // percent-encoded as %5C and %5B.
        QTest::newRow("links: backslash and brackets in an autolink") << "<http://example.com/\\[\\>"
                                                                      << "<a href=\"http://example.com/%5C%5B%5C\">";
        // The & only gets HTML escaping as &amp;. The braces and pipe are encoded, and the other
        // punctuation stays as written.
        QTest::newRow("links: reserved characters kept, others encoded")
            << "<https://x.example/a?b=c&d=e#f;g:h@i!$*+,~{|}>"
            << "<a href=\"https://x.example/a?b=c&amp;d=e#f;g:h@i!$*+,~%7B%7C%7D\">";

        // The title attribute is written after alt, and the image is self-closed.
        QTest::newRow("images: title kept") << "![foo](/url \"title\")"
                                            << "<img src=\"/url\" alt=\"foo\" title=\"title\" />";
        // The alt text is the plain text of the description, so the emphasis in foo *bar* is
        // dropped, and the title's & is escaped.
        QTest::newRow("images: reference title and alt as plain text")
            << "![foo *bar*][]\n\n[foo *bar*]: train.jpg \"train & tracks\""
            << "<img src=\"train.jpg\" alt=\"foo bar\" title=\"train &amp; tracks\" />";
        // Image sources are encoded the same way as link destinations.
        QTest::newRow("images: destination encoded") << "![a](</my pic.png>)"
                                                     << "<img src=\"/my%20pic.png\"";

        // Raw HTML may not open or close the elements GFM filters; their '<' is escaped.
        QTest::newRow("tag filter: inline, other tags kept") << "<strong> <title> <style> <em> <styles>"
                                                             << "<p><strong> &lt;title> &lt;style> <em> <styles></p>";
        // The filter matches tag names in any case and also acts inside an HTML block, so both
        // <xmp> and <XMP> are escaped.
        QTest::newRow("tag filter: HTML block, any case")
            << "<blockquote>\n  <xmp> is disallowed.  <XMP> is also disallowed.\n</blockquote>"
            << "<blockquote>\n  &lt;xmp> is disallowed.  &lt;XMP> is also disallowed.\n</blockquote>";
        // Closing tags and self-closing forms are filtered alike: only the leading < is escaped,
        // and the > stays.
        QTest::newRow("tag filter: closing tags and the rest of the list")
            << "<script>x</script> <iframe src=a></IFRAME> <textarea/> <noembed> <noframes>\n<plaintext>"
            << "&lt;script>x&lt;/script> &lt;iframe src=a>&lt;/IFRAME> &lt;textarea/> &lt;noembed> "
               "&lt;noframes>\n&lt;plaintext>";

        // A \| inside a cell is a literal pipe, even within a code span or strong emphasis.
        QTest::newRow("tables: escaped pipe in cells and code spans")
            << "| f\\|oo  |\n| ------ |\n| b `\\|` az |\n| b **\\|** im |"
            << "<th>f|oo</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>b <code>|</code> az</td>\n</tr>\n"
               "<tr>\n<td>b <strong>|</strong> im</td>";
        // The header row has two cells against one delimiter, so no table forms and the lines stay
        // a paragraph.
        QTest::newRow("tables: more header cells than delimiters is a paragraph")
            << "| abc | def |\n| --- |\n| bar |"
            << "<p>| abc | def |\n| --- |\n| bar |</p>";
        // Here one header cell faces two delimiters. The blank line ends the paragraph, so the
        // heading after it still parses.
        QTest::newRow("tables: fewer header cells than delimiters is a paragraph")
            << "| a |\n| --- | --- |\n\n# after"
            << "<p>| a |\n| --- | --- |</p>\n<h1>after</h1>";
        // In a list that has tasks, a plain item gets a bullet character in the same task span the
        // boxes use.
        QTest::newRow("rendering: a plain item among tasks gets a bullet of its own")
            << "- [ ] open\n- plain"
            << "<li><span class=\"task\">&#x2022;</span>&nbsp;plain";
        // The nested ordered list stays an <ol> and keeps its numbering.
        QTest::newRow("rendering: an ordered list inside a task list keeps its numbers") << "- [ ] open\n  1. first"
                                                                                         << "<ol>\n<li>first";
        // A blockquote becomes a table row: a first cell 3 wide with a background colour forms the
        // bar, and a second cell holds the content.
        QTest::newRow("rendering: a quote stands beside its bar")
            << "> quoted"
            << R"(<td class="quote-bar" width="3" bgcolor="#D8C2BD"></td><td class="quote">
<p>quoted</p>)";
        // Highlighting wraps keywords in class k, strings in s, comments in c and numbers in n.
        // Here $# stays plain while the later # count is a comment.
        QTest::newRow("code: shell") << "```sh\nif [ -n \"$x\" ]; then echo $# # count\nfi\n```"
                                     << R"(<span class="k">if</span> [ -n <span class="s">&quot;$x&quot;</span> ]; )"
                                        R"(<span class="k">then</span> <span class="k">echo</span> $# )"
                                        R"(<span class="c"># count</span>)";
        // The < inside the comment is escaped within the comment span, and #include is marked as a
        // keyword.
        QTest::newRow("code: C++ with a block comment and a directive")
            << "```cpp\n#include <x>\n/* a < b */ int n = 42;\n```"
            << R"(<span class="k">#include</span> &lt;x&gt;)"
               "\n"
               R"(<span class="c">/* a &lt; b */</span> <span class="k">int</span> n = <span class="n">42</span>;)";
        // The fence name SQL and the keyword Select are both matched regardless of case, and --
        // inside the quoted string does not start a comment.
        QTest::newRow("code: SQL keywords in any case")
            << "```SQL\nSelect 'a--b' -- note\n```"
            << R"(<span class="k">Select</span> <span class="s">'a--b'</span> )"
               R"(<span class="c">-- note</span>)";
        // A language without highlighting rules gets no spans, only escaping of < and >.
        QTest::newRow("code: an unknown language stays plain")
            << "```brainfuck\n+[-->-[>>+>-----<<]<--<---]\n```"
            << R"(<code class="language-brainfuck">+[--&gt;-[&gt;&gt;+&gt;-----&lt;&lt;]&lt;--&lt;---]</code>)";
        // Inside a quote, a pipe row without a leading pipe still forms no table when the
        // delimiter row has three cells against two.
        QTest::newRow("tables: mismatch inside a quote, no leading pipe")
            << "> a | b\n> --- | --- | ---"
            << "<td class=\"quote\">\n<p>a | b\n--- | --- | ---</p>";
    }
    void html()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        const QString html = markdown::toHtml(markdown);
        // The full HTML is printed when the fragment is missing, to show what was produced
        // instead.
        QVERIFY2(html.contains(expected), qPrintable(html));
    }

    // Each top-level block's HTML stands alone, whatever it nests.
    // Only shell fences get a run link, and its destination gives back exactly the block's code;
    // links this process did not make run nothing.
    void shellFencesGetARunLink_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("runButtons");
        QTest::addColumn<QStringList>("codes"); // of the run links, in order
        // The code mixes quotes, &, angle brackets, non-ASCII text and an existing %20, so the run
        // link must give all of them back unchanged, newline included.
        const QString code = "echo \"a & b\" <x> 'ü' %20\nls -l | wc -l";
        // The same code goes under each accepted fence name, including the capitalised Shell.
        for (const char* fence : {"sh", "bash", "zsh", "shell", "Shell"})
            QTest::newRow(qPrintable(QStringLiteral("nominal: %1").arg(QLatin1String(fence))))
                << QStringLiteral("```%1\n%2\n```").arg(QLatin1String(fence), code) << true << QStringList{code};
        // Two fences give two links in document order, and the one nested in a list item counts as
        // well.
        QTest::newRow("nominal: one link per block, inside a list too")
            << "```sh\nmake\n```\n\n- item\n\n  ```bash\n  make test\n  ```" << true
            << QStringList{"make", "make test"};
        // Names close to a shell name, and an empty info string, get no link.
        for (const char* fence : {"python", "console", "shellscript", "sh-session", ""})
            QTest::newRow(qPrintable(QStringLiteral("edge: no link for \"%1\"").arg(QLatin1String(fence))))
                << QStringLiteral("```%1\nls\n```").arg(QLatin1String(fence)) << true << QStringList{};
        QTest::newRow("edge: indented code has no language") << "    ls -l" << true << QStringList{};
        QTest::newRow("edge: inline code") << "`ls -l`" << true << QStringList{};
        // With runButtons false, even an sh fence gets no link.
        QTest::newRow("edge: not asked for") << "```sh\nls\n```" << false << QStringList{};
        // Both a markdown link and a raw <a> carry the run scheme written by hand, and neither may
        // yield code from codeOfRunLink.
        QTest::newRow("robustness: a written link with the run scheme")
            << "[run](benchloft-run:0:rm%20-rf) <a href=\"benchloft-run:x\">x</a>" << true << QStringList{};
    }
    void shellFencesGetARunLink()
    {
        QFETCH(QString, markdown);
        QFETCH(bool, runButtons);
        QFETCH(QStringList, codes);
        QTextDocument document;
        markdown::render(document, markdown, runButtons);
        QStringList found;
        // Walks every fragment of every block. A fragment with an anchor counts only when
        // codeOfRunLink decodes its href, so links are collected in document order.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (const QString href = fragment.fragment().charFormat().anchorHref(); !href.isEmpty())
                    if (const std::optional<QString> run = markdown::codeOfRunLink(href)) {
                        // The link's visible text is the play sign, a no-break space and Run.
                        QCOMPARE(fragment.fragment().text(), QString("▶\u00A0Run"));
                        found << *run;
                    }
        QCOMPARE(found, codes);
    }

    void splitsAtTopLevelBlocks()
    {
        // The input holds raw <b> in a paragraph, a nested list, an item starting with <ul>, and a
        // fence containing </ul>; none of these may shift a split point.
        const markdown::HtmlBlocks blocks = markdown::toHtmlBlocks(
            "# Title\n\nSome <b>raw</b> text\n\n- one\n  - nested\n- <ul> two\n\n```\n</ul>\n```\n\n"
            "| a |\n|---|\n| b |\n\n---\n> quote\n");
        QStringList starts;
        qsizetype from = 0;
        // ends holds the byte offset at which each block ends in html. A block runs from the
        // previous end to its own, and its text up to the first > is its opening tag.
        for (qsizetype end : blocks.ends) {
            const QByteArray block = blocks.html.mid(from, end - from);
            starts << QString::fromUtf8(block.left(block.indexOf('>') + 1));
            from = end;
        }
        // The last end must equal the HTML's size, so the blocks cover it with nothing left over.
        QCOMPARE(from, blocks.html.size());
        // Fenced code and the quote come out as tables with their own classes, and the --- after a
        // blank line becomes its own <hr /> block.
        QCOMPARE(starts,
                 QStringList({"<h1>", "<p>", "<ul>",
                              R"(<table class="code" width="100%" cellspacing="0" cellpadding="10">)", "<table>",
                              "<hr />", R"(<table class="quote" width="100%" cellspacing="0" cellpadding="0">)"}));
    }

    // Nesting costs the layout time that grows with the square of the depth: the HTML nests no
    // deeper than the limit, and every word of the deeper text is still there, in order.
    void nestingIsBounded_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("tag");
        // tags is the exact count expected, except for <em>, where it bounds <em> and <strong>
        // together.
        QTest::addColumn<int>("tags");
        QTest::addColumn<QStringList>("words");
        // Three quotes fit within the limit, so each keeps its quote cell.
        QTest::newRow("nominal: quotes within the limit") << "> > > three"
                                                          << "<td class=\"quote\">" << 3 << QStringList{"three"};
        // Three quotes stand beside bars (tables), the next thirteen are indented blocks.
        QTest::newRow("robustness: 10,000 nested quotes") << QString("> ").repeated(10000) + "deep"
                                                          << "<blockquote>" << 13 << QStringList{"deep"};
        // 2,000 bullet levels come out as exactly 16 <ul> elements.
        QTest::newRow("robustness: 2,000 nested bullets") << QString("- ").repeated(2000) + "deep"
                                                          << "<ul>" << 16 << QStringList{"deep"};
        // Each line is indented two spaces more than the last, giving items item0 to item39. Only
        // 16 <li> may open, yet item16 to item39 must still appear, in order, after item15.
        QString indented;
        for (int level = 0; level < 40; ++level)
            indented += QString("  ").repeated(level) + "- item" + QString::number(level) + "\n";
        QTest::newRow("robustness: 40 indented list levels")
            << indented << "<li>" << 16 << QStringList{"item0", "item15", "item16", "item39"};
        // Ten quotes followed by thirty bullets leave room for only 6 <ul> elements.
        QTest::newRow("robustness: quotes around a deep list")
            << QString("> ").repeated(10) + QString("- ").repeated(30) + "deep"
            << "<ul>" << 6 << QStringList{"deep"};
        // Three hundred asterisks on each side can pair as both <strong> and <em>, so both count
        // against the bound.
        QTest::newRow("robustness: 300 nested emphasis spans")
            << QString("*").repeated(300) + "x" + QString("*").repeated(300) << "<em>" << 16 << QStringList{"x"};
    }
    void nestingIsBounded()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, tag);
        QFETCH(int, tags);
        QFETCH(QStringList, words);
        const QString html = markdown::toHtml(markdown);
        // For emphasis the asterisks pair partly as <strong>, so both tags are counted and only an
        // upper bound is checked; every other tag must match exactly.
        const int opened = int(html.count(tag)) + (tag == "<em>" ? int(html.count("<strong>")) : 0);
        QVERIFY2(tag == "<em>" ? opened <= tags : opened == tags, qPrintable(QString::number(opened)));
        // Every element opened is closed.
        const QString element = tag.mid(1, tag.indexOf(QRegularExpression("[ >]")) - 1);
        // Openings are counted as <name followed by a space and as <name>, so an element with
        // attributes still counts.
        QCOMPARE(html.count("<" + element + " ") + html.count("<" + element + ">"), html.count("</" + element + ">"));
        qsizetype at = 0;
        for (const QString& word : words) {
            // Each search starts at the previous match, so the words must occur in the listed
            // order.
            at = html.indexOf(word, at);
            QVERIFY2(at >= 0, qPrintable(word));
        }
        // The document built from it is as shallow.
        QTextDocument document;
        // render builds a QTextDocument from the same markdown, and the deepest word must reach
        // its plain text.
        markdown::render(document, markdown);
        QVERIFY(document.toPlainText().contains(words.last()));
    }

    // A long paragraph is laid out in pieces of its own, cut at spaces (or, with none near, between
    // characters), each a top-level block; every word stays, in order.
    void longParagraphsAreLaidOutInPieces_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("minimumPieces");
        QTest::newRow("nominal: a short paragraph is one piece") << "a few words" << 1;
        // 20,480 five-byte words make 100 KB, which must come out as at least 10 pieces.
        QTest::newRow("robustness: 100 KB of words") << QString("word ").repeated(20 * 1024) << 10;
        // 50 K copies of the two characters [( make 100 KB with no space to cut at.
        QTest::newRow("robustness: 100 KB without a space") << QString("[(").repeated(50 * 1024) << 10;
        // é is two bytes in UTF-8, so a cut made by byte offset could land inside a character; the
        // rejoined text would then differ.
        QTest::newRow("robustness: 100 KB of two-byte characters") << QString("é").repeated(100 * 1024) << 10;
        // About 20 KB wrapped in one emphasis span must stay a single piece.
        QTest::newRow("nominal: emphasis is never cut")
            << "*" + QString("word ").repeated(4 * 1024).trimmed() + "*" << 1;
    }
    void longParagraphsAreLaidOutInPieces()
    {
        QFETCH(QString, markdown);
        QFETCH(int, minimumPieces);
        // toHtmlBlocks takes UTF-8 bytes, and the offsets in ends count those bytes.
        const markdown::HtmlBlocks blocks = markdown::toHtmlBlocks(markdown.toUtf8());
        QVERIFY2(blocks.ends.size() >= minimumPieces, qPrintable(QString::number(blocks.ends.size())));
        // The emphasis row must give exactly one piece, not merely at least one.
        if (markdown.startsWith('*'))
            QCOMPARE(blocks.ends.size(), 1);
        QString text;
        qsizetype from = 0;
        for (qsizetype end : blocks.ends) {
            const QByteArray piece = blocks.html.mid(from, end - from);
            // Every piece must be a paragraph of its own, readable by setHtml alone.
            QVERIFY(piece.startsWith("<p"));
            QVERIFY(QString::fromUtf8(piece).isValidUtf16());
            QTextDocument document;
            document.setHtml(QString::fromUtf8(piece));
            text += document.toPlainText();
            from = end;
        }
        // Spaces are removed from both sides, so only the order of the other characters is
        // compared. The source's asterisks are removed because they render as emphasis, not text.
        QCOMPARE(text.remove(' '), markdown.remove(' ').remove('*'));
    }

    // An edit rendered in part gives exactly what a whole parse gives, or nothing (the preview
    // then parses all of it). Thousands of random edits over documents built from the constructs
    // whose reading depends on lines far away: loose and tight lists, fences opened and closed by
    // the edit, raw HTML blocks, setext headings, tables, lazy lines, reference definitions.
    void editsRenderLikeAWholeParse()
    {
        // Each fragment carries its own trailing blank lines, so joined fragments start as
        // separate blocks until edits merge or break them.
        const QStringList fragments = {
            "# Title\n\n",
            "Some paragraph text\nwith a lazy second line.\n\n",
            "Setext heading\n===\n\n",
            "Another one\n---\n\n",
            "- one\n- two\n\n",
            "- loose\n\n- items\n\n",
            "1. first\n2. second\n\n",
            "- [ ] task\n- [x] done\n\n",
            "> quoted\nlazy line\n\n",
            "> > nested\n> quote\n\n",
            "```sh\nls -l\n\nnot a paragraph\n```\n\n",
            "~~~\ncode\n~~~\n\n",
            "```\nunclosed\n\nfence\n\n",
            "    indented code\n\n",
            "| a | b |\n|---|---|\n| 1 | 2 |\n\n",
            "| a |\n|---|---|\n\n",
            "<div>\nraw html\n\nafter a blank\n</div>\n\n",
            "<!--\ncomment\n\nstill comment\n-->\n\n",
            "<pre>\npre block\n\nkept\n</pre>\n\n",
            "***\n\n",
            "___\n\n",
            "[link][ref]\n\n",
            "[ref]: /url \"title\"\n\n",
            "Text with *emphasis* and `code`\n\n",
            "plain\n",
            "\n",
            "\n\n",
            QString("word ").repeated(1800) + "\n\n",
            "+ plus list\n\n",
            "* star list\n  continued\n\n",
        };
        // The insertions open or close fences, lists, quotes, tables, HTML blocks, comments and
        // setext underlines, and add CRLF and a two-byte character. Each can change how lines far
        // away read.
        const QStringList insertions = {"\n",   "\n\n",  "```", "~~~", "- ",  "> ", "1. ", "|",    " ", "x",
                                        "    ", "<div>", "-->", "===", "---", "]",  "*",   "\r\n", "é"};
        // A fixed seed makes every run draw the same edits, so a failure repeats at the same round
        // and step.
        QRandomGenerator random(20261216);
        int edits = 0;
        int partial = 0;
        for (int round = 0; round < 40; ++round) {
            QString text;
            // bounded(30) gives 0 to 29, so each document has 10 to 39 fragments.
            const int pieces = 10 + int(random.bounded(30));
            // A document with a reference definition is always parsed whole: only a few have one.
            const bool references = round % 4 == 0;
            for (int i = 0; i < pieces; ++i) {
                const QString& fragment = fragments[random.bounded(fragments.size())];
                // Fragments holding a reference definition, those containing ]:, are kept only in
                // every fourth round.
                if (references || !fragment.contains("]:"))
                    text += fragment;
            }
            // shown is the rendering the next renderEdit works from, and it starts as a whole
            // parse.
            markdown::SharedRendering shown = markdown::renderMarkdown(text.toUtf8(), true);
            for (int step = 0; step < 100; ++step, ++edits) {
                // at runs from 0 to text.size(), so insertions can land at the very end, and a
                // removal that reaches the end just removes less.
                const int at = int(random.bounded(text.size() + 1));
                switch (random.bounded(3)) {
                case 0:
                    text.insert(at, insertions[random.bounded(insertions.size())]);
                    break;
                case 1:
                    text.remove(at, int(random.bounded(12)));
                    break;
                default:
                    text.insert(at, fragments[random.bounded(fragments.size())]);
                    break;
                }
                const QByteArray source = text.toUtf8();
                const markdown::SharedRendering whole = markdown::renderMarkdown(source, true);
                // renderEdit gets the previous rendering and the whole new source. It may decline
                // by returning nothing.
                const std::optional<markdown::EditRendering> edit = markdown::renderEdit(shown, source, true);
                if (edit) {
                    ++partial;
                    const markdown::RenderedMarkdown& got = *edit->rendering;
                    const QByteArray context = QString("round %1 step %2:\n%3").arg(round).arg(step).arg(text).toUtf8();
                    // A partial result must equal the whole parse in its HTML blocks and in every
                    // bookkeeping field compared below.
                    QVERIFY2(got.blocks == whole->blocks, context.constData());
                    // What the next edit relies on agrees too.
                    QVERIFY2(got.sourceStarts == whole->sourceStarts, context.constData());
                    QVERIFY2(got.startKnown == whole->startKnown, context.constData());
                    QVERIFY2(got.verbatim == whole->verbatim, context.constData());
                    QCOMPARE(got.endsInVerbatim, whole->endsInVerbatim);
                    QCOMPARE(got.keys, whole->keys);
                    // The edit's own rendering becomes the base for the next step, so a wrong
                    // field would surface in later steps.
                    shown = edit->rendering;
                } else {
                    // After a declined edit, the whole parse becomes the base.
                    shown = whole;
                }
            }
        }
        // Most edits are rendered in part; the rest fell back to a whole parse.
        QVERIFY2(partial > edits / 3, qPrintable(QString("%1 of %2").arg(partial).arg(edits)));
    }

    void tableBecomesATableInTheDocument()
    {
        QTextDocument document;
        markdown::render(document, "| Name | Count |\n|---|---:|\n| apples | 3 |\n| pears | 5 |\n");
        QTextTable* table = nullptr;
        // Keeps the first child frame that is a QTextTable and ignores any later frames.
        for (QTextFrame* frame : document.rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable*>(frame);
        QVERIFY(table);
        // Three rows are the header and two body rows, so row 2 column 0 holds pears.
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->cellAt(2, 0).firstCursorPosition().block().text(), QString("pears"));
    }
};

QTEST_MAIN(TestMarkdownRenderer)
#include "tst_markdown_renderer.moc"
