// The predefined events of the keyword table. An event whose own behaviour
// is not built yet is made as a no-op that keeps its tag's type and takes
// any property, so that data naming it loads.
#pragma once

#include "links/LinkEvent.h"

class CUnbuiltLinkEvent : public CLinkEvent
{
public:
    bool               ParseProperty(CTextFileParser& parser) override;
    static CLinkEvent* Make();
    // The tag of the event's row.
    const char* Tag() const;
};
