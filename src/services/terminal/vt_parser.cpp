/*
 * Turns a byte stream into handler calls. In the ground state feed() handles bytes itself: it
 * passes runs of printable ASCII to printAscii, decodes UTF-8 into code points and executes C0
 * controls. Every byte in any other state goes to byte(), which runs the escape, CSI, DCS, OSC and
 * string states, collects parameters through param() and dispatches finished sequences. C1
 * controls decoded from UTF-8 enter the same states through c1(). All parser state lives in
 * members, so a sequence or code point split across two feed() calls continues on the next one.
 */
#include "vt_parser.h"

#include <cstring>

namespace benchloft {

namespace {

// Longer runs of parameter digits saturate at this value instead of overflowing int32_t.
constexpr int32_t maxParamValue = 65535;
// U+FFFD is printed once for each malformed or truncated UTF-8 sequence.
constexpr char32_t replacement = 0xfffd;

bool isPrintableAscii(uint8_t b)
{
    return b >= 0x20 && b < 0x7f;
}

// The end of the run of printable ASCII that starts at from: eight bytes at a time while none of
// them is a control (below 0x20), DEL or beyond ASCII (0x7f and up).
size_t printableEnd(const uint8_t* bytes, size_t from, size_t length)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    size_t end = from;
    // Words are read with memcpy, so unaligned positions are fine; the loop stops at the first
    // word that holds a non-printable byte.
    while (end + 8 <= length) {
        uint64_t word;
        std::memcpy(&word, bytes + end, sizeof word);
        // A byte's high bit: set in word - 0x20 when the byte is below 0x20, in word + 1 when it
        // is 0x7f, and in word itself from 0x80; borrows and carries only start at such bytes.
        if (((word - 0x20 * ones) | (word + ones) | word) & highs)
            break;
        end += 8;
    }
    // Then the scan goes byte by byte through the rest of that word, or through the last fewer
    // than eight bytes, up to the first non-printable one.
    while (end < length && isPrintableAscii(bytes[end]))
        ++end;
    return end;
}

} // namespace

void VtParser::reset()
{
    m_state = State::Ground;
    m_utf8Remaining = 0;
    clearSequence();
}

void VtParser::clearSequence()
{
    m_paramCount = 0;
    m_subMask = 0;
    m_paramsFull = false;
    m_prefix = 0;
    m_intermediate = 0;
}

void VtParser::feed(const char* data, size_t length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    size_t i = 0;
    while (i < length) {
        const uint8_t b = bytes[i];
        // Inside any sequence or string every byte goes to the state machine, printable and UTF-8
        // bytes included.
        if (m_state != State::Ground) {
            byte(b);
            ++i;
            continue;
        }
        if (m_utf8Remaining > 0) {
            // The first continuation byte is checked against the range its lead narrowed; later
            // ones are checked against 0x80..0xbf again.
            if (b >= m_utf8Low && b <= m_utf8High) {
                m_codePoint = (m_codePoint << 6) | (b & 0x3fu);
                m_utf8Low = 0x80;
                m_utf8High = 0xbf;
                ++i;
                if (--m_utf8Remaining == 0)
                    codePoint(m_codePoint);
                continue;
            }
            // A truncated sequence: one replacement for it, and the byte starts afresh.
            m_utf8Remaining = 0;
            m_handler.print(replacement);
            // i is not advanced, so this byte is read again as fresh ground input.
            continue;
        }
        if (isPrintableAscii(b)) {
            // Most output is runs of plain text: hand them over whole.
            const size_t end = printableEnd(bytes, i + 1, length);
            m_handler.printAscii(data + i, end - i);
            i = end;
            continue;
        }
        ++i;
        // ESC starts a sequence with cleared parameters, DEL is dropped, and any other C0 byte is
        // executed.
        if (b < 0x80) {
            if (b == 0x1b) {
                clearSequence();
                m_state = State::Escape;
            } else if (b != 0x7f) {
                m_handler.execute(b);
            }
            continue;
        }
        // A new lead resets the continuation range, which an earlier E0, ED, F0 or F4 lead may
        // have narrowed.
        m_utf8Low = 0x80;
        m_utf8High = 0xbf;
        // The leads C0 and C1 could only encode code points below 0x80, so they fall through to
        // the replacement below.
        if (b >= 0xc2 && b <= 0xdf) {
            m_codePoint = b & 0x1fu;
            m_utf8Remaining = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            // For example, E2 82 AC gives 0x2, then (0x2 << 6) | 0x02, then that value << 6 |
            // 0x2c, which is 0x20ac.
            m_codePoint = b & 0x0fu;
            m_utf8Remaining = 2;
            if (b == 0xe0)
                m_utf8Low = 0xa0; // overlong
            else if (b == 0xed)
                m_utf8High = 0x9f; // surrogates
        } else if (b >= 0xf0 && b <= 0xf4) {
            m_codePoint = b & 0x07u;
            m_utf8Remaining = 3;
            if (b == 0xf0)
                m_utf8Low = 0x90; // overlong
            else if (b == 0xf4)
                m_utf8High = 0x8f; // beyond U+10FFFF
        } else {
            m_handler.print(replacement); // a stray continuation byte or an impossible lead
        }
    }
}

void VtParser::codePoint(uint32_t code)
{
    // Code points U+0080..U+009F act as C1 controls, so a two-byte UTF-8 C1 can open a CSI, OSC or
    // DCS.
    if (code >= 0x80 && code < 0xa0)
        c1(static_cast<uint8_t>(code));
    else
        m_handler.print(static_cast<char32_t>(code));
}

void VtParser::c1(uint8_t code)
{
    // Each C1 clears the parameters first, so a new sequence never inherits those of one that was
    // cut short.
    clearSequence();
    switch (code) {
    case 0x90:
        m_state = State::DcsEntry;
        break;
    case 0x9b:
        m_state = State::CsiEntry;
        break;
    case 0x9d:
        startOsc();
        break;
    case 0x98:
    case 0x9e:
    case 0x9f:
        m_state = State::SosPmApcString;
        break;
    case 0x9c:
        m_state = State::Ground;
        break; // ST with no string open
    default:
        m_state = State::Ground;
        m_handler.execute(code);
        break;
    }
}

void VtParser::startOsc()
{
    m_state = State::OscString;
    m_oscLength = 0;
    m_oscTooLong = false;
}

void VtParser::endOsc()
{
    // A string that overflowed is dropped whole, and the length is reset either way.
    if (!m_oscTooLong)
        m_handler.oscDispatch(m_osc, m_oscLength);
    m_oscLength = 0;
}

void VtParser::param(uint8_t b)
{
    // The first parameter byte opens the first parameter as omitted (-1), so ";5" gives -1 and
    // then 5.
    if (m_paramCount == 0) {
        m_paramCount = 1;
        m_params[0] = -1;
    }
    if (b == ';' || b == ':') {
        // A separator past maxParams sets m_paramsFull, after which further digits are ignored and
        // the last kept parameter keeps its value.
        if (m_paramCount == maxParams) {
            m_paramsFull = true;
            return;
        }
        // Bit n of m_subMask marks that params[n] followed a ':'.
        if (b == ':')
            m_subMask |= 1u << m_paramCount;
        m_params[m_paramCount++] = -1;
        return;
    }
    if (m_paramsFull)
        return;
    int32_t& value = m_params[m_paramCount - 1];
    // A digit turns an omitted -1 into 0 before accumulating: "12" goes through 0, 1 and then 12.
    value = value < 0 ? 0 : value;
    value = value * 10 + (b - '0');
    if (value > maxParamValue)
        value = maxParamValue;
}

void VtParser::dispatchCsi(uint8_t final)
{
    m_state = State::Ground;
    m_handler.csiDispatch(m_params, m_paramCount, m_subMask, m_prefix, m_intermediate, static_cast<char>(final));
}

void VtParser::byte(uint8_t b)
{
    // Transitions from every state.
    if (b == 0x1b) {
        if (m_state == State::OscString)
            endOsc(); // the ESC of ST (or of a sequence cutting the string short, as xterm ends it)
        clearSequence();
        m_state = State::Escape;
        return;
    }
    // CAN and SUB cancel any sequence and are still executed.
    if (b == 0x18 || b == 0x1a) {
        m_state = State::Ground;
        m_handler.execute(b);
        return;
    }
    const bool c0 = b < 0x20;
    switch (m_state) {
    case State::Ground:
        break; // handled by feed
    case State::Escape:
        if (c0) {
            m_handler.execute(b);
        } else if (b < 0x30) {
            m_intermediate = static_cast<char>(b);
            m_state = State::EscapeIntermediate;
        } else if (b == '[') {
            m_state = State::CsiEntry;
        } else if (b == ']') {
            startOsc();
        } else if (b == 'P') {
            m_state = State::DcsEntry;
        } else if (b == 'X' || b == '^' || b == '_') {
            m_state = State::SosPmApcString;
        } else if (b < 0x7f) {
            m_state = State::Ground;
            m_handler.escDispatch(0, static_cast<char>(b));
        }
        break;
    case State::EscapeIntermediate:
        if (c0) {
            m_handler.execute(b);
        } else if (b < 0x30) {
            m_intermediate = static_cast<char>(b);
        } else if (b < 0x7f) {
            m_state = State::Ground;
            m_handler.escDispatch(m_intermediate, static_cast<char>(b));
        }
        break;
    case State::CsiEntry:
    case State::CsiParam:
        if (c0) {
            m_handler.execute(b);
        } else if (b < 0x30) {
            m_intermediate = static_cast<char>(b);
            m_state = State::CsiIntermediate;
        } else if (b < 0x3c) {
            param(b);
            m_state = State::CsiParam;
        } else if (b < 0x40) {
            // A private marker ('<' to '?') is accepted only as the first byte; anywhere later it
            // sends the sequence to be ignored up to its final.
            if (m_state == State::CsiEntry) {
                m_prefix = static_cast<char>(b);
                m_state = State::CsiParam;
            } else {
                m_state = State::CsiIgnore;
            }
        } else if (b < 0x7f) {
            dispatchCsi(b);
        }
        break;
    case State::CsiIntermediate:
        if (c0)
            m_handler.execute(b);
        else if (b < 0x30)
            m_intermediate = static_cast<char>(b);
        else if (b < 0x40)
            m_state = State::CsiIgnore;
        else if (b < 0x7f)
            dispatchCsi(b);
        break;
    // An ignored sequence ends at its final byte without a dispatch.
    case State::CsiIgnore:
        if (c0)
            m_handler.execute(b);
        else if (b >= 0x40 && b < 0x7f)
            m_state = State::Ground;
        break;
    case State::DcsEntry:
    case State::DcsParam:
        // DCS headers are tracked only to find where the data begins; no DCS is ever reported.
        if (c0 || b >= 0x7f)
            break;
        if (b < 0x30)
            m_state = State::DcsIntermediate;
        else if (b < 0x3c)
            m_state = State::DcsParam;
        else if (b < 0x40)
            m_state = m_state == State::DcsEntry ? State::DcsParam : State::DcsIgnore;
        else
            m_state = State::DcsPassthrough;
        break;
    case State::DcsIntermediate:
        if (c0 || b >= 0x7f || b < 0x30)
            break;
        m_state = b < 0x40 ? State::DcsIgnore : State::DcsPassthrough;
        break;
    case State::OscString:
        if (b == 0x07) {
            endOsc(); // BEL ends the string as ST does
            m_state = State::Ground;
        } else if (!c0) {
            // Bytes of UTF-8 text, 0x9c among them: in a UTF-8 terminal only ESC \ and BEL end it.
            if (m_oscLength < maxOscLength)
                m_osc[m_oscLength++] = static_cast<char>(b);
            else
                m_oscTooLong = true;
        }
        break;
    case State::DcsPassthrough:
    case State::DcsIgnore:
    case State::SosPmApcString:
        break; // until ESC \ (handled above)
    }
}

} // namespace benchloft
