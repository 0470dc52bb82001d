// The debug demon's recording of its host as a performance: the demon lives
// with the debug tools, the performances with the animation code above them.
#include "devtools/DebugDemon.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroup.h"
#include "game/cinema/PerformanceGroups.h"

int CDebugDemon::RecordNewPerformance(CPerformanceGroup* group, int groupIndex, CPerformanceGroups* groups, int kind,
                                      float sampleTime, float synchronizationPeriod, x_std::string& message)
{
    // The caller gets "No" when there is no group, no host or a recording still running; the two
    // later refusals replace it with their own text. A finished recording left in m_Performance
    // does not block a new one.
    message      = "No";
    CActor* host = m_Host.get();
    if (!group || (m_Performance && m_Performance->m_Recording) || !host)
        return 0;
    // The proxy name wins over the host's run-time name, so the performance is stored under the
    // actor it stands for.
    const x_std::string name = !m_ProxyName.empty() ? m_ProxyName : host->m_RunTimeName;
    if (name.empty())
    {
        message.x_format("Actor has no name");
        return 0;
    }
    if (group->Find(name.c_str()) >= 0)
    {
        message.x_format("Performance '%s' already exists", name.c_str());
        return 0;
    }
    // The group takes the object over with Add; m_Performance is only a reference to it from here
    // on.
    CPerformance* performance = new CPerformance(name.c_str());
    group->Add(performance);
    m_Performance               = performance;
    performance->m_Sample       = sampleTime;
    performance->m_SyncInterval = synchronizationPeriod;
    if (groups)
        groups->NoteGroupIsBeingRecorded(groupIndex);
    if (kind == 1)
    {
        // The start condition is set before StartRecording in both branches, here with a prompt
        // and a button, below with neither.
        performance->SetRecordStartCondition("Press Dpad-left to start recording", m_HostJoystick,
                                             CPlatformJoystick::BUTTON_LEFT, group);
        performance->StartRecording(host);
    }
    else if (kind == 0)
    {
        performance->SetRecordStartCondition("", m_HostJoystick, 0, group);
        performance->StartRecording(host);
    }
    return 1;
}

void CDebugDemon::EndPerformance()
{
    if (m_Performance && m_Performance->m_Recording)
        m_Performance->StopRecording();
    // Only the reference is dropped, since the recorded performance stays in its group.
    m_Performance = nullptr;
}
