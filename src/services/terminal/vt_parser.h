#pragma once

#include <cstddef>
#include <cstdint>

namespace benchloft {

// Receives what VtParser recognises. Printable text comes as runs of ASCII (the common case) or
// as single code points; everything else as controls and finished sequences.
class VtHandler {
public:
    virtual ~VtHandler() = default;
    // Bytes 0x20..0x7e, never empty.
    virtual void printAscii(const char* text, size_t length) = 0;
    // A decoded code point >= 0xa0 (U+FFFD for malformed UTF-8).
    virtual void print(char32_t codePoint) = 0;
    // A C0 control, or a C1 control (0x80..0x9f) that is not a sequence introducer.
    virtual void execute(uint8_t control) = 0;
    // ESC [ ... final. params holds count values (-1 for an omitted one); subParameter(i) says
    // whether params[i] followed a ':'. prefix is the private marker ('?', '>', '<', '=') or 0;
    // intermediate is the last intermediate byte (0x20..0x2f) or 0.
    virtual void csiDispatch(const int32_t* params, int count, uint32_t subMask, char prefix, char intermediate,
                             char final) = 0;
    // ESC intermediate? final.
    virtual void escDispatch(char intermediate, char final) = 0;
    // An OSC string ended by BEL or ST, without the introducer and the terminator; at most
    // VtParser::maxOscLength bytes (longer ones are dropped whole).
    virtual void oscDispatch(const char* data, size_t length)
    {
        (void)data;
        (void)length;
    }
};

// The DEC ANSI parser state machine (ground, escape, CSI, OSC, DCS and the string states),
// decoding UTF-8 in the ground state. Split sequences (escape or UTF-8) resume on the next feed.
// Short OSC strings go to the handler; long ones, DCS, SOS, PM and APC strings are consumed and
// dropped. Malformed input is skipped; nothing here grows with the input.
class VtParser {
public:
    static constexpr int maxParams = 32;
    static constexpr size_t maxOscLength = 256;

    explicit VtParser(VtHandler& handler) : m_handler(handler) {}

    void feed(const char* data, size_t length);
    void reset();

private:
    enum class State : uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        SosPmApcString,
    };

    void c1(uint8_t code); // a C1 control, from a decoded code point or an ESC Fe
    void clearSequence();
    void param(uint8_t byte);
    void dispatchCsi(uint8_t final);
    void codePoint(uint32_t codePoint);
    void byte(uint8_t byte); // every state but ground
    void startOsc();
    void endOsc();

    VtHandler& m_handler;
    State m_state = State::Ground;
    int32_t m_params[maxParams] = {};
    int m_paramCount = 0;
    uint32_t m_subMask = 0;
    bool m_paramStarted = false;
    char m_prefix = 0;
    char m_intermediate = 0;
    // UTF-8 decoding in progress: the code point so far, bytes still expected, lower bound of
    // the next continuation byte's range and its upper bound (to reject overlongs and surrogates).
    uint32_t m_codePoint = 0;
    int m_utf8Remaining = 0;
    uint8_t m_utf8Low = 0x80;
    uint8_t m_utf8High = 0xbf;
    bool m_paramsFull = false;
    char m_osc[maxOscLength] = {};
    size_t m_oscLength = 0;
    bool m_oscTooLong = false;
};

} // namespace benchloft
