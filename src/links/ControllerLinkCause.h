// The data that the controller cause (18) carries to controller links: whether
// the actor was just bound to its controller or released from it.
#pragma once

class CControllerLinkCause
{
public:
    struct CDetails
    {
        int m_Assigned; // 1 bound, 0 released

        static CDetails MakeAssignmentDetails(int assigned) { return CDetails{assigned ? 1 : 0}; }
    };
};
