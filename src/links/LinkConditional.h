// A test of one actor's state (its target) made when a link's cause fires;
// a plain link combines its conditionals by its cause's formula, a link
// program tests them one by one.
#pragma once

#include "base/x_types.h"
#include "links/LinkCause.h"

class CActor;
class CLevel;
class CTextFileParser;

class CLinkConditional : public CGameClassAllocator
{
public:
    CLinkConditional();
    CLinkConditional(const CLinkConditional&)            = delete;
    CLinkConditional& operator=(const CLinkConditional&) = delete;
    virtual ~CLinkConditional();
    // "c_d", "c_t", "e_id"; subclasses try their own keys first.
    virtual bool ParseProperty(CTextFileParser& parser);
    virtual bool IsTrue(CActor& target) const = 0;

    static CLinkConditional* CreatePredefinedConditional(const char* tag);
    // Reads an entry whose value begins with "d_" and its properties; null
    // (the entry left where it is) for other values and unknown tags.
    static CLinkConditional* CreateByParsing(CTextFileParser& parser);

    CActor* FindTarget(CLevel& level, CActor* other, CActor* owner) const;

    void        AddToBack(CLinkConditional* c);
    static void AddToBackOfLinkedList(CLinkConditional*& head, CLinkConditional* c);

    struct CRow
    {
        const char* tag;
        u32         type;
        CLinkConditional* (*make)();
    };
    static const CRow PredefinedConditionals[];
    static const int  PredefinedConditionalCount;

    u32               m_ConditionalType = 0;
    s32               m_TargetKind      = 0; // "c_t"
    u8                m_Data            = 0; // "c_d"
    u32               m_TargetId        = 0; // "e_id"
    CLinkConditional* m_pNext           = nullptr;

    static CLinkCount m_TotalCount;
};

class CLinkConditionals
{
public:
    CLinkConditionals() {}
    CLinkConditionals(const CLinkConditionals&)            = delete;
    CLinkConditionals& operator=(const CLinkConditionals&) = delete;
    ~CLinkConditionals();

    void Add(CLinkConditional* c) { CLinkConditional::AddToBackOfLinkedList(m_pHead, c); }
    // Formula 0 all, 1 any, 2 none; any other formula is true.
    bool IsTrue(CLevel& level, u8 formula, CActor* other, CActor* owner) const;
    // The same over the conditionals whose data is data (all for 0).
    bool IsTrue(CLevel& level, u8 formula, u8 data, CActor* other, CActor* owner) const;

    CLinkConditional* m_pHead = nullptr;
};
