// 1,000 channel connections evaluated per frame: 100 drivers, each driving
// ten actors through formulas of its channels, the driven actors' channels
// and a wave, as a level full of connected machinery would.

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "actors/channels/ChannelConnection.h"
#include "data/PlainTextFileParser.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int   kDrivers   = 100;
constexpr int   kPerDriver = 10;
constexpr float kDt        = 1.0f / 60.0f;

// Steps a plain text parser through the settings string and hands each property it stops on to
// ParseProperty, so one string builds a whole connection description. The caller owns the result.
std::unique_ptr<CChannelConnection::CConnectionInfo> Settings(const std::string& text)
{
    auto                 info = std::make_unique<CChannelConnection::CConnectionInfo>();
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        info->ParseProperty(parser);
    return info;
}

void BM_ChannelConnections(benchmark::State& state)
{
    std::vector<std::unique_ptr<CChannelConnection::CConnectionInfo>> settings;
    settings.push_back(Settings("*T = 2 *S1 = 2 *S1K = 1 *A = 1 *F = \"S1\""));
    settings.push_back(Settings("*T = 9 *F = \"sinwave(2) * 10\""));
    settings.push_back(Settings("*T = 78 *S1 = 3 *T1 = 78 *F = \"S1 * 0.5 + T1 * 0.25 + 1\""));
    settings.push_back(Settings("*T = 19 *S1 = 9 *S1K = 2 *A = 2 *F = \"abs(S1) / 360\""));

    std::vector<std::unique_ptr<CActor>> drivers, driven;
    for (int d = 0; d < kDrivers; d++)
    {
        drivers.push_back(std::make_unique<CActor>());
        for (int i = 0; i < kPerDriver; i++)
        {
            driven.push_back(std::make_unique<CActor>());
            // The sum d + i rotates the four settings, so neighbouring drivers start at different
            // ones: driver 3 with i = 2 gives 5 % 4 = 1, the sine wave. Only a raw pointer is
            // passed. The settings vector is declared before the actors, so it is destroyed after
            // them.
            CChannelConnection::ConnectChannels(*drivers.back(), *driven.back(),
                                                settings[(d + i) % settings.size()].get());
        }
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        // Time runs on across iterations and is never reset, so every frame gives the drivers a
        // new position and the connections changed input.
        t += kDt;
        for (auto& d : drivers)
        {
            d->SetPosition(t, t * 0.5f, 0.0f);
            d->DriveMachineParts(kDt);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDrivers * kPerDriver);
}
BENCHMARK(BM_ChannelConnections)->Unit(benchmark::kMicrosecond);

// The three channel operations on a spread of ids, as link events use them.
void BM_ChannelReadSetAdd(benchmark::State& state)
{
    CActor               a;
    const unsigned short ids[] = {2, 9, 14, 19, 21, 27, 61, 78, 82, 131, 223, 253};
    for (auto _ : state)
        for (unsigned short id : ids)
        {
            // Setting the channel before adding to it starts each pass from 1.0, so the sum does
            // not grow with the number of iterations.
            ActorChannels::SetChannel(a, id, 1.0f);
            ActorChannels::AddToChannel(a, id, 0.5f);
            benchmark::DoNotOptimize(ActorChannels::ChannelValue(a, id));
        }
    // Three operations on each of the 12 ids make 36 items per iteration.
    state.SetItemsProcessed(state.iterations() * 3 * int(sizeof ids / sizeof ids[0]));
}
BENCHMARK(BM_ChannelReadSetAdd);
} // namespace
