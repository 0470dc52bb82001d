#include "engine/input/E_InputQueue.h"

namespace
{
input_event s_Queue[INPUTQ_SIZE];
int         s_Head        = 0;
int         s_Tail        = 0;
int         s_Count       = 0;
int         s_Initialized = 0;

int Prev(int i) { return i == 0 ? INPUTQ_SIZE - 1 : i - 1; }
int Next(int i) { return i == INPUTQ_SIZE - 1 ? 0 : i + 1; }

// Makes room for a connection event in a full queue by dropping the newest
// button, stick or pressure event: losing a connect or disconnect would leave
// the input manager wrong about which pads exist. Returns false when every
// held event is a connection event.
bool DropNewestStateEvent()
{
    int i = Prev(s_Head);
    for (int n = 0; n < s_Count; ++n, i = Prev(i))
    {
        if (s_Queue[i].event_type == 0)
            continue;
        for (int j = i; Next(j) != s_Head; j = Next(j))
            s_Queue[j] = s_Queue[Next(j)];
        s_Head = Prev(s_Head);
        --s_Count;
        return true;
    }
    return false;
}
} // namespace

void INPUTQ_InitModule()
{
    s_Head        = 0;
    s_Tail        = 0;
    s_Count       = 0;
    s_Initialized = 1;
}

void INPUTQ_KillModule() { s_Initialized = 0; }

void INPUTQ_EnQueue(input_event& event)
{
    if (s_Count == INPUTQ_SIZE && (event.event_type != 0 || !DropNewestStateEvent()))
        return;
    int i = s_Head;
    int j = Prev(i);
    while (i != s_Tail && event.sequence < s_Queue[j].sequence)
    {
        s_Queue[i] = s_Queue[j];
        i          = j;
        j          = Prev(j);
    }
    s_Queue[i] = event;
    s_Head     = Next(s_Head);
    ++s_Count;
}

int INPUTQ_DeQueue(input_event& event)
{
    if (s_Count == 0)
        return 0;
    event  = s_Queue[s_Tail];
    s_Tail = Next(s_Tail);
    --s_Count;
    return 1;
}

int INPUTQ_GetNEvents() { return s_Count; }
