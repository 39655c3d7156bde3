/*
 * Turns a code snippet into escaped HTML with spans that mark comments, strings, numbers and
 * keywords. A fence name picks one static Syntax table. highlightCode then scans the text once: at
 * each position it tries line comment, block comment, string, number and word, in that order.
 * Untouched bytes collect in a plain run, which is escaped and flushed whenever a span is emitted.
 * An unknown language yields nothing, so the caller can show the code unmarked.
 */
#include "code_highlighter.h"

#include <QByteArrayList>

#include <array>

namespace benchloft::markdown {

namespace {

// One language family's lexical rules. The lexer reads only these fields, plus one check of table
// identity for the C family's preprocessor words.
struct Syntax {
    QByteArrayList lineComments;      // what starts a comment to the end of the line
    QByteArray blockOpen, blockClose; // a comment that may span lines; empty for none
    QByteArray quotes;                // characters that open and close strings
    bool hashAfterSpaceOnly = false;  // '#' starts a comment only at a line's start or after a space
    bool caseInsensitive = false;     // keywords in any letter case (SQL)
    QByteArrayList keywords;          // lower case when caseInsensitive
};

// Each table is a function-local static, built once on first use, so every lookup returns the same
// object.
const Syntax& shell()
{
    // hashAfterSpaceOnly is set, so the '#' in ${#var} or a#b is not taken for a comment.
    static const Syntax syntax{{"#"},
                               {},
                               {},
                               "'\"`",
                               true,
                               false,
                               QByteArray("if then else elif fi for while until do done case esac function in return "
                                          "export local readonly set unset shift exit break continue source alias "
                                          "echo cd test true false")
                                   .split(' ')};
    return syntax;
}

const Syntax& cFamily()
{
    // The keywords include preprocessor words with their '#'; the word scan picks these up only
    // for this table.
    static const Syntax syntax{
        {"//"},
        "/*",
        "*/",
        "'\"",
        false,
        false,
        QByteArray("auto bool break case catch char class const constexpr continue default delete do double else "
                   "enum explicit extern false float for friend goto if inline int long namespace new noexcept "
                   "nullptr operator override private protected public return short signed sizeof static struct "
                   "switch template this throw true try typedef typename union unsigned using virtual void "
                   "volatile while #include #define #pragma #if #ifdef #ifndef #endif #else")
            .split(' ')};
    return syntax;
}

const Syntax& python()
{
    static const Syntax syntax{
        {"#"},
        {},
        {},
        "'\"",
        false,
        false,
        QByteArray("and as assert async await break class continue def del elif else except False finally for from "
                   "global if import in is lambda None nonlocal not or pass raise return True try while with yield "
                   "self print")
            .split(' ')};
    return syntax;
}

const Syntax& javaScript()
{
    static const Syntax syntax{
        {"//"},
        "/*",
        "*/",
        "'\"`",
        false,
        false,
        QByteArray("async await break case catch class const continue debugger default delete do else enum export "
                   "extends false finally for function if implements import in instanceof interface let new null "
                   "of private protected public readonly return static super switch this throw true try type typeof "
                   "undefined var void while yield from as")
            .split(' ')};
    return syntax;
}

const Syntax& json()
{
    // No comment syntax at all, so only strings and the three literals are marked.
    static const Syntax syntax{{}, {}, {}, "\"", false, false, QByteArray("true false null").split(' ')};
    return syntax;
}

const Syntax& yaml()
{
    static const Syntax syntax{
        {"#"}, {}, {}, "'\"", true, false, QByteArray("true false null yes no on off").split(' ')};
    return syntax;
}

const Syntax& sql()
{
    // Keywords are listed in lower case because each word is lowered before the lookup, so SELECT
    // and Select both match.
    static const Syntax syntax{
        {"--"},
        "/*",
        "*/",
        "'",
        false,
        true,
        QByteArray("select from where and or not insert into values update set delete create table drop alter index "
                   "primary key foreign references join left right inner outer on group by order having limit "
                   "offset as distinct union all null is in like between case when then else end exists integer "
                   "text real blob default unique begin commit rollback transaction view trigger with")
            .split(' ')};
    return syntax;
}

const Syntax* syntaxFor(QByteArrayView language)
{
    // The name is lowered once, so a fence such as "Python" finds the python table.
    const QByteArray name = language.toByteArray().toLower();
    // A linear search over 19 distinct names; no name appears twice, so the order does not matter.
    static const std::array<std::pair<const char*, const Syntax& (*)()>, 19> names{{
        {"sh", shell},      {"bash", shell},
        {"zsh", shell},     {"shell", shell},
        {"c", cFamily},     {"cpp", cFamily},
        {"c++", cFamily},   {"h", cFamily},
        {"hpp", cFamily},   {"python", python},
        {"py", python},     {"javascript", javaScript},
        {"js", javaScript}, {"typescript", javaScript},
        {"ts", javaScript}, {"json", json},
        {"yaml", yaml},     {"yml", yaml},
        {"sql", sql},
    }};
    for (const auto& [known, syntax] : names) {
        if (name == known)
            return &syntax();
    }
    return nullptr;
}

bool isWordStart(char c)
{
    // ASCII letters only: the bytes of multi-byte UTF-8 characters never start a word and pass
    // through as plain text.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isWordPart(char c)
{
    return isWordStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Escapes the four characters that matter in HTML text and double-quoted attributes; a single
// quote is left as it is.
void appendEscaped(QByteArray& out, QByteArrayView text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.append(c);
        }
    }
}

void appendSpan(QByteArray& out, const char* kind, QByteArrayView text)
{
    out.append("<span class=\"").append(kind).append("\">");
    appendEscaped(out, text);
    out.append("</span>");
}

} // namespace

std::optional<QByteArray> highlightCode(QByteArrayView code, QByteArrayView language)
{
    const Syntax* syntax = syntaxFor(language);
    if (!syntax)
        return std::nullopt;
    QByteArray out;
    // Twice the input size is only a reservation for the markup overhead; out grows past it as
    // needed.
    out.reserve(code.size() * 2);
    const qsizetype n = code.size();
    qsizetype plainFrom = 0;
    // plainFrom marks where the current unmarked run began. flushPlain escapes code[plainFrom,
    // upTo) without moving plainFrom; the span branch resets it.
    auto flushPlain = [&](qsizetype upTo) { appendEscaped(out, code.sliced(plainFrom, upTo - plainFrom)); };
    qsizetype i = 0;
    while (i < n) {
        const char c = code[i];
        const QByteArrayView rest = code.sliced(i);
        qsizetype end = -1;
        const char* kind = nullptr;

        for (const QByteArray& comment : syntax->lineComments) {
            if (!rest.startsWith(comment))
                continue;
            // In shell and YAML, a '#' after any character other than a space, tab or newline is
            // not a comment: in echo a#b the '#' stays plain.
            if (comment == "#" && syntax->hashAfterSpaceOnly && i > 0 && code[i - 1] != ' ' && code[i - 1] != '\t' &&
                code[i - 1] != '\n')
                continue;
            // A line comment stops before the newline, so the newline stays in the plain run.
            end = code.indexOf('\n', i);
            end = end < 0 ? n : end;
            kind = "c";
            break;
        }
        if (!kind && !syntax->blockOpen.isEmpty() && rest.startsWith(syntax->blockOpen)) {
            end = code.indexOf(syntax->blockClose, i + syntax->blockOpen.size());
            end = end < 0 ? n : end + syntax->blockClose.size();
            kind = "c";
        }
        if (!kind && syntax->quotes.contains(c)) {
            // To the closing quote (a backslash escapes); a string that is no template ends at
            // the line's end at the latest.
            end = i + 1;
            // Example: for 'a\'b' the backslash jumps over the escaped quote, and the span ends
            // after the last quote (six bytes). An unterminated non-template string stops at the
            // newline, and the newline is taken into the span.
            while (end < n && code[end] != c && (c == '`' || code[end] != '\n'))
                end += code[end] == '\\' && end + 1 < n ? 2 : 1;
            end = qMin(n, end + 1);
            kind = "s";
        }
        // A digit starts a number only when no letter, digit or underscore comes just before it.
        // Letters and dots that follow are kept, so 0x1F and 3.14 each form one span.
        if (!kind && isDigit(c) && (i == 0 || !isWordPart(code[i - 1]))) {
            end = i + 1;
            while (end < n && (isWordPart(code[end]) || code[end] == '.'))
                ++end;
            kind = "n";
        }
        // The '#' test compares table identity, so only C-family code reads #include as one word;
        // in Python or shell, '#' has already matched as a comment.
        if (!kind && (isWordStart(c) || (c == '#' && syntax == &cFamily()))) {
            end = i + 1;
            while (end < n && isWordPart(code[end]))
                ++end;
            const QByteArrayView word = code.sliced(i, end - i);
            const bool keyword = syntax->caseInsensitive ? syntax->keywords.contains(word.toByteArray().toLower())
                                                         : syntax->keywords.contains(word.toByteArray());
            // A word that is not a keyword is skipped whole, so a keyword or digit inside an
            // identifier, such as ifx or x2, is never marked.
            if (!keyword) {
                i = end; // a plain word stays in the plain run
                continue;
            }
            kind = "k";
        }
        // Anything else (operators, spaces, non-ASCII bytes) extends the plain run one byte at a
        // time.
        if (!kind) {
            ++i;
            continue;
        }
        // Plain text before the token goes out first, then the token's span; both the scan
        // position and the next plain run then start at end.
        flushPlain(i);
        appendSpan(out, kind, code.sliced(i, end - i));
        i = plainFrom = end;
    }
    // Flushes the trailing plain run; for code with no tokens, this is the whole input, escaped.
    flushPlain(n);
    return out;
}

} // namespace benchloft::markdown
