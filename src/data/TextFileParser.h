// The abstract reader of property files: a file is a flat stream of named
// properties, each with a value, an element count and a nesting depth. The
// plain-text and compiled readers implement it; objects fill themselves
// from it through member property tables.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

// One row of a member property table; a table ends with a null tag.
struct CProperty
{
    // The numbers run without gaps to 20, the bound that CTextFileParser::GetProperty tests before
    // its switch.
    enum Type
    {
        TYPE_NONE       = 0,
        TYPE_INT        = 1,
        TYPE_S8         = 2,
        TYPE_S16        = 3,
        TYPE_U32        = 4,
        TYPE_U8         = 5,
        TYPE_U16        = 6,
        TYPE_UNUSED7    = 7,
        // Written through an int pointer, while TYPE_BOOL8 writes a single byte, so the type has
        // to match the member's width.
        TYPE_BOOL       = 8,
        TYPE_BOOL8      = 9,
        // The flag types switch the bits of a mask inside an unsigned member of 8, 16 or 32 bits.
        TYPE_FLAG8      = 10,
        TYPE_FLAG16     = 11,
        TYPE_FLAG32     = 12,
        TYPE_FLOAT      = 13,
        TYPE_ENUM       = 14,
        TYPE_STRING     = 15,
        // A char array inside the object, cut to its room and terminated, where TYPE_STRING fills
        // an x_std::string.
        TYPE_CHARS      = 16,
        TYPE_VECTOR2    = 17,
        TYPE_VECTOR3    = 18,
        TYPE_VECTOR4    = 19,
        TYPE_QUATERNION = 20,
    };

    // Pairs a value's name with its number; a table of these ends with a null name.
    struct CEnumeration
    {
        const char* name;
        s32         value;
    };

    const char* tag;
    int         type;
    // Bytes from the start of the object, as offsetof gives them.
    int         offset;
    // The meaning depends on the type: a mask of the member's width for flags, where it is
    // required; a float factor for floats and vectors; a CEnumeration table for enums; an int with
    // the array's size for chars. Null means no scaling, a plain integer, or a room of 1024. The
    // other types ignore it.
    const void* extra;

    // Names are matched without regard to case. The lookups return a pointer into the table passed
    // in, or null, so a result lives as long as that table.
    static const CProperty*    Find(const CProperty* table, const char* name);
    static const CEnumeration* FindEnumeration(const char* name, const CEnumeration* table);
    static const CEnumeration* FindEnumeration(int value, const CEnumeration* table);
};

// Angles are written in degrees and held in radians.
extern const float g_PropertyDegreesToRadians;

// A reader implements the pure virtual methods; the named getters and the table-driven GetProperty
// are built on those and work without an override.
class CTextFileParser
{
public:
    CTextFileParser() {}
    virtual ~CTextFileParser() {}

    virtual const char* FileName() const                   = 0;
    virtual bool        IsCompiled() const                 = 0;
    virtual bool        IsDone() const                     = 0;
    virtual bool        GetNext()                          = 0;
    virtual int         Indentation() const                = 0;
    virtual int         FileIndentation() const            = 0;
    virtual const char* Name() const                       = 0;
    virtual int         Count() const                      = 0;
    virtual const char* Value() const                      = 0;
    virtual bool        operator==(const char* name) const = 0;
    virtual bool        operator!=(const char* name) const = 0;
    virtual bool        HasValue(const char* value) const  = 0;
    virtual const void* RawData() const                    = 0;
    virtual int         RawDataLength() const              = 0;
    virtual const void* SectionData() const                = 0;
    virtual int         SectionDataLength() const          = 0;

    // A derived class that declares one Get hides the other overloads, the named ones below
    // included, for calls through the derived type, unless it brings them in with a using
    // declaration.
    virtual bool Get(double* v) const               = 0;
    virtual bool Get(float* v) const                = 0;
    virtual bool Get(int* v) const                  = 0;
    virtual bool Get(short* v) const                = 0;
    virtual bool Get(signed char* v) const          = 0;
    virtual bool Get(unsigned short* v) const       = 0;
    virtual bool Get(unsigned char* v) const        = 0;
    virtual bool Get(x_std::string* v) const        = 0;
    virtual bool GetBoolean(int* v) const           = 0;
    virtual bool GetBoolean(unsigned char* v) const = 0;
    virtual bool GetInteger(int* v) const           = 0;

    virtual bool GetNext(vector2* v)        = 0;
    virtual bool GetNext(vector3* v)        = 0;
    virtual bool GetNext(vector4* v)        = 0;
    virtual bool GetNext(quaternion* v)     = 0;
    virtual bool GetNext(double* v)         = 0;
    virtual bool GetNext(float* v)          = 0;
    virtual bool GetNext(int* v)            = 0;
    virtual bool GetNext(short* v)          = 0;
    virtual bool GetNext(signed char* v)    = 0;
    virtual bool GetNext(unsigned short* v) = 0;
    virtual bool GetNext(unsigned char* v)  = 0;
    virtual bool GetNext(x_std::string* v)  = 0;

    // Named getters: true when the current name matches and the read works.
    virtual bool Get(const char* name, vector2* v);
    virtual bool Get(const char* name, vector3* v);
    virtual bool Get(const char* name, vector4* v);
    virtual bool Get(const char* name, quaternion* v);
    virtual bool Get(const char* name, float* v);
    virtual bool Get(const char* name, int* v);
    virtual bool Get(const char* name, short* v);
    virtual bool Get(const char* name, signed char* v);
    virtual bool Get(const char* name, unsigned short* v);
    virtual bool Get(const char* name, unsigned char* v);
    virtual bool Get(const char* name, x_std::string* v);
    virtual bool GetBoolean(const char* name, int* v);
    virtual bool GetBoolean(const char* name, unsigned char* v);
    virtual bool GetInteger(const char* name, int* v);

    virtual bool FloatIsNext()   = 0;
    virtual bool IntegerIsNext() = 0;

    virtual void NoteSuccess(const char* context) const;
    virtual void NoteFailure(const char* context) const;

    virtual void SavePosition()    = 0;
    virtual void RestorePosition() = 0;

    virtual int         TableColumnCount() const { return 0; }
    virtual int         TableRowCount() const { return 0; }
    virtual int         TableColumnKind(int) const { return 0; }
    virtual const void* TableColumnData(int) const { return nullptr; }

    // The pointer overload picks the row by the current name and fails when there is none; the
    // reference overload applies the row it is given without looking at the name.
    bool             GetProperty(void* object, const CProperty* table);
    bool             GetProperty(void* object, const CProperty& row);
    const CProperty* FindProperty(const CProperty* table) const;

    // Static, so one printer serves all readers. It gets a printf-style format and four strings;
    // while it is null, notes are dropped.
    static int (*m_DebugPrinter)(const char* format, ...);

private:
    void Note(const char* context, const char* verdict) const;
};
