// The property reader over plain text.
#pragma once

#include "data/TextFile.h"
#include "data/TextFileParser.h"

// One object holds one text at a time together with its current property. Name, Value, Count and
// Indentation describe that property and change with the next GetNext() or load, so pointers they
// return must not be kept across either.
class CPlainTextFileParser : public CTextFileParser
{
public:
    // A place in the text. Position and depth belong together: going back over a '{' without its
    // depth would count that brace twice.
    struct CPosition
    {
        s32 position;
        s32 depth;
    };

    explicit CPlainTextFileParser(const char* name = nullptr);
    ~CPlainTextFileParser() override;

    bool Load(const char* name, char* fallback = nullptr);
    bool Load(const char* data, int length);

    const char* FileName() const override;
    bool        IsCompiled() const override { return false; }
    bool        IsDone() const override;
    bool        GetNext() override;
    // The depth at which the property's '*' stands, before any brace of its own.
    int         Indentation() const override { return m_Token.depth; }
    // The depth at the read position: for "*A = 1 {" at the top level this is 1 once the property
    // is read, while Indentation is 0.
    int         FileIndentation() const override { return m_File.Depth(); }
    const char* Name() const override { return m_Token.nameUpper; }
    int         Count() const override { return m_Token.count; }
    const char* Value() const override { return m_Token.value; }
    bool        operator==(const char* name) const override { return m_Token == name; }
    bool        operator!=(const char* name) const override { return !(m_Token == name); }
    bool        HasValue(const char* value) const override;
    const void* RawData() const override;
    int         RawDataLength() const override;
    const void* SectionData() const override { return nullptr; }
    int         SectionDataLength() const override { return 0; }

    bool Get(double* v) const override;
    bool Get(float* v) const override;
    bool Get(int* v) const override;
    bool Get(short* v) const override;
    bool Get(signed char* v) const override;
    bool Get(unsigned short* v) const override;
    bool Get(unsigned char* v) const override;
    bool Get(x_std::string* v) const override;
    bool GetBoolean(int* v) const override;
    bool GetBoolean(unsigned char* v) const override;
    bool GetInteger(int* v) const override { return Get(v); }

    bool GetNext(vector2* v) override;
    bool GetNext(vector3* v) override;
    bool GetNext(vector4* v) override;
    bool GetNext(quaternion* v) override;
    bool GetNext(double* v) override;
    bool GetNext(float* v) override;
    bool GetNext(int* v) override;
    bool GetNext(short* v) override;
    bool GetNext(signed char* v) override;
    bool GetNext(unsigned short* v) override;
    bool GetNext(unsigned char* v) override;
    bool GetNext(x_std::string* v) override;

    using CTextFileParser::Get;
    using CTextFileParser::GetBoolean;
    using CTextFileParser::GetInteger;

    bool FloatIsNext() override;
    bool IntegerIsNext() override;

    // There is a single slot, so a second save overwrites the first; nested saves need a CPosition
    // each.
    void SavePosition() override { SavePosition(m_Saved); }
    void RestorePosition() override { RestorePosition(m_Saved); }
    void SavePosition(CPosition& p) const;
    void RestorePosition(const CPosition& p);

    // The current property as the tokenizer gave it (number kind and values).
    const CTextFile::tokentype& Token() const { return m_Token; }
    // Reading through this moves the same position that GetNext uses, and loading through it does
    // not set m_pFile.
    CTextFile&                  File() { return m_File; }

private:
    // Either pointer may be null; the value is stored only where one is given.
    bool NextNumber(int kind, float* f, int* i);

    CTextFile            m_File;
    // Null or the address of m_File: it serves as the mark that a text is loaded.
    CTextFile*           m_pFile;
    CTextFile::tokentype m_Token;
    CPosition            m_Saved;
};
