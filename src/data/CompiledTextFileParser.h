// The property reader over the compiled form: a flat sequence of records,
// each with a kind, a depth, a name and typed data, read in place.
#pragma once

#include "data/TextFileParser.h"

// One decoded record. Every read is checked against the record's own length,
// and the record against the end of its stream, so a corrupt file cannot
// make a read leave it.
class CCompiledTextPart
{
public:
    // The kind is stored in the header's low five bits, so values must stay below 32. The integer
    // kinds must stay consecutive from KIND_S8 to KIND_U16, because reads test them as a range.
    enum Kind
    {
        // Also the kind of an empty part, so a failed Open looks like the end of the stream.
        KIND_END         = 0,
        KIND_SECTION     = 1,
        // A section whose data begins with a value string, ahead of its child records.
        KIND_SECTION_VAL = 2,
        KIND_NOVALUE     = 3,
        KIND_BOOL        = 4,
        KIND_S8          = 5,
        KIND_S16         = 6,
        KIND_S32         = 7,
        KIND_U8          = 8,
        KIND_U16         = 9,
        KIND_FLOAT       = 10,
        KIND_STRING      = 11,
        // Entries of varying size, which can only be read in turn by byte offset.
        KIND_STRINGLIST  = 12,
        KIND_TABLE       = 13,
        KIND_NOVALUE2    = 14,
        // A value string followed by entries laid out as in KIND_STRINGLIST.
        KIND_VALUE_LIST  = 15,
    };

    CCompiledTextPart() { Initialize(); }
    void Initialize();
    // Decodes the record at the pointer; the optional end bounds it. False
    // (and empty) when the record does not fit.
    bool        Open(const void* record, const void* streamEnd = nullptr);
    // The address just after this record, null for an empty part. It is not checked against the
    // stream's end; Open does that.
    const void* Next() const;

    // These return false and leave v alone when the kind does not fit or element i lies outside
    // the data. Floats and integers are not converted into each other.
    bool Get(float& v, int i) const;
    bool Get(double& v, int i) const;
    bool Get(int& v, int i) const;
    bool Get(short& v, int i) const;
    bool Get(signed char& v, int i) const;
    bool Get(unsigned short& v, int i) const;
    bool Get(unsigned char& v, int i) const;
    bool Get(vector2& v, int i) const;
    bool Get(vector3& v, int i) const;
    bool Get(vector4& v, int i) const;
    bool Get(quaternion& v, int i) const;
    bool Get(x_std::string& v) const;
    // The offset counts bytes, not entries. Start at 0 and pass back the value that the last call
    // left.
    bool GetNext(x_std::string& v, int& offset) const;
    bool GetBoolean(int& v) const;
    bool GetInteger(int& v, int i) const { return Get(v, i); }

    int         TableColumnCount() const;
    int         TableRowCount() const;
    int         TableColumnKind(int column) const;
    // Points at the column's first value in the stream, which need not be aligned for its type.
    const void* TableColumnData(int column) const;

    static int ElementSize(int kind);

    // Start of the record in the stream, which the part does not own; null when empty.
    const u8*   m_Record;
    s32         m_Kind;
    // Bytes of data as stored, with a leading value string counted in, even though m_Data points
    // past it.
    s32         m_Length;
    const char* m_Name;
    // Set only for KIND_SECTION_VAL, KIND_VALUE_LIST and KIND_STRING.
    const char* m_ValueString;
    const u8*   m_Data;
    // Bytes of the whole record, from the header to the end of the data.
    s32         m_Size;
    s32         m_Indentation;
    // Elements in the data for fixed-size kinds, otherwise the same as m_HeaderCount.
    s32         m_Count;
    bool        m_HasCount;    // the header carried a count
    s32         m_HeaderCount; // the header's count field, 0 without one

private:
    bool Integer(int& v, int i) const;
    bool Floats(float* out, int n, int i) const;
    bool Vector(float* out, int n, int i) const;
    // Bytes of list entries, without a leading value string; 0 for kinds that are not lists.
    int  ListBytes() const;
};

// Presents the current part through the CTextFileParser interface. After a successful open,
// GetNext must be called once before there is a record to read; the Get calls then read its first
// element, and the typed GetNext calls step through its elements.
class CCompiledTextFileParser : public CTextFileParser
{
public:
    CCompiledTextFileParser();
    ~CCompiledTextFileParser() override;

    // Loads the file into m_Buffer from byte skip onward.
    bool OpenFile(const char* name, int skip);
    bool OpenStream(const void* data, int length, const char* name);
    void Close();
    bool IsReady() const { return m_Stream && m_StreamLength > 0; }

    // Empty once closed, although the name itself is kept.
    const char* FileName() const override { return IsReady() ? m_FileName.c_str() : ""; }
    bool        IsCompiled() const override { return true; }
    bool        IsDone() const override;
    bool        GetNext() override;
    int         Indentation() const override { return m_Part.m_Indentation; }
    int         FileIndentation() const override { return 0; }
    const char* Name() const override;
    int         Count() const override { return m_Part.m_Count; }
    const char* Value() const override { return m_Part.m_ValueString ? m_Part.m_ValueString : ""; }
    bool        operator==(const char* name) const override;
    bool        operator!=(const char* name) const override { return !(*this == name); }
    bool        HasValue(const char* value) const override;
    const void* RawData() const override { return m_Part.m_Data; }
    int         RawDataLength() const override { return m_Part.m_Length; }
    const void* SectionData() const override { return m_Part.m_Data; }
    int         SectionDataLength() const override { return m_Part.m_Length; }

    bool Get(double* v) const override { return m_Part.Get(*v, 0); }
    bool Get(float* v) const override { return m_Part.Get(*v, 0); }
    bool Get(int* v) const override { return m_Part.Get(*v, 0); }
    bool Get(short* v) const override { return m_Part.Get(*v, 0); }
    bool Get(signed char* v) const override { return m_Part.Get(*v, 0); }
    bool Get(unsigned short* v) const override { return m_Part.Get(*v, 0); }
    bool Get(unsigned char* v) const override { return m_Part.Get(*v, 0); }
    bool Get(x_std::string* v) const override { return m_Part.Get(*v); }
    bool GetBoolean(int* v) const override { return m_Part.GetBoolean(*v); }
    bool GetBoolean(unsigned char* v) const override;
    bool GetInteger(int* v) const override { return m_Part.GetInteger(*v, 0); }

    bool GetNext(vector2* v) override { return NextElement(*v); }
    bool GetNext(vector3* v) override { return NextElement(*v); }
    bool GetNext(vector4* v) override { return NextElement(*v); }
    bool GetNext(quaternion* v) override { return NextElement(*v); }
    // Doubles cannot be stepped through, unlike the other number types; only Get reads one.
    bool GetNext(double*) override { return false; }
    bool GetNext(float* v) override { return NextElement(*v); }
    bool GetNext(int* v) override { return NextElement(*v); }
    bool GetNext(short* v) override { return NextElement(*v); }
    bool GetNext(signed char* v) override { return NextElement(*v); }
    bool GetNext(unsigned short* v) override { return NextElement(*v); }
    bool GetNext(unsigned char* v) override { return NextElement(*v); }
    // Here m_Element is a byte offset into the list, while NextElement uses it as an index. Calls
    // of both sorts must not be mixed on one record.
    bool GetNext(x_std::string* v) override { return m_Part.GetNext(*v, m_Element); }

    using CTextFileParser::Get;
    using CTextFileParser::GetBoolean;
    using CTextFileParser::GetInteger;

    bool FloatIsNext() override { return false; }
    bool IntegerIsNext() override { return false; }

    // Remembers an address inside the stream, so it holds only until the stream is closed or
    // replaced.
    void SavePosition() override { m_Saved = m_Part.m_Record; }
    // Decodes the saved record again, since only its address was kept.
    void RestorePosition() override { m_Part.Open(m_Saved, m_Stream + m_StreamLength); }

    int         TableColumnCount() const override { return m_Part.TableColumnCount(); }
    int         TableRowCount() const override { return m_Part.TableRowCount(); }
    int         TableColumnKind(int c) const override { return m_Part.TableColumnKind(c); }
    const void* TableColumnData(int c) const override { return m_Part.TableColumnData(c); }

    const CCompiledTextPart& Part() const { return m_Part; }

private:
    template <typename T> bool NextElement(T& v)
    {
        if (IsDone() || m_Element >= m_Part.m_Count)
            return false;
        // The index moves on even when the read fails, so a record of the wrong kind still runs
        // out after m_Count calls.
        return m_Part.Get(v, m_Element++);
    }

    // The bytes of a file opened by name; empty when the stream belongs to the caller.
    x_std::string     m_Buffer;
    // Points into m_Buffer or at the caller's bytes, so the buffer must not change while the
    // reader is open.
    const u8*         m_Stream;
    s32               m_StreamLength;
    CCompiledTextPart m_Part;
    // Set by the first GetNext, which reads at the stream's start instead of after a record.
    bool              m_Started;
    x_std::string     m_FileName;
    const u8*         m_Saved;
    // Progress within the current record, set back to 0 whenever GetNext moves on.
    int               m_Element;
};
