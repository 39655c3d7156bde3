#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Syntax colouring of fenced code blocks in rendered Markdown: a small lexer per language family
// that marks comments, strings, numbers and keywords, enough for reading, in one linear pass.
namespace benchloft::markdown {

// The code as HTML (escaped), with <span class="k|s|c|n"> around keywords, strings, comments and
// numbers, for the languages it knows by their fence name (sh, bash, zsh, shell, c, cpp, c++, h,
// hpp, python, py, javascript, js, typescript, ts, json, yaml, yml, sql; any letter case);
// nothing for any other.
std::optional<QByteArray> highlightCode(QByteArrayView code, QByteArrayView language);

} // namespace benchloft::markdown
