// Number readers for the plain-text property parser. White space is tab,
// line feed, carriage return and blank; each reader moves the text pointer
// past what it read and the white space after it.
#pragma once

class CParser
{
public:
    static bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Moves past c (and then white space when skipWhite) if p is at c.
    static void SkipChar(const char*& p, char c, bool skipWhite);
    // A signed decimal integer ending at white space or the end of the text.
    static bool GetInteger(const char*& p, int& value);
    // A signed decimal number with optional fraction and exponent; the
    // character after it is not checked.
    static bool GetFloat(const char*& p, float& value);
};
