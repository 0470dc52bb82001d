// The player's statistics (kills by kind, shots that hit, hostages taken)
// and the total play time, kept in the statistics history so that they are
// saved with the game.
#pragma once

class CHistory;

class CCorvaneStats
{
public:
    enum
    {
        ITEM_SECONDS         = 2,
        ITEM_KILLS           = 3,
        ITEM_GUN_FU_KILLS    = 4,
        ITEM_COUNTER_KILLS   = 5,
        ITEM_EXECUTION_KILLS = 7,
        ITEM_SHOTS_HIT       = 11,
        ITEM_HOSTAGES_TAKEN  = 12,
        ITEM_MINUTES         = 18,
        ITEM_HOURS           = 19,
    };

    static const char* const kHistory;

    CCorvaneStats();
    virtual ~CCorvaneStats() {}
    CCorvaneStats(const CCorvaneStats&)            = delete;
    CCorvaneStats& operator=(const CCorvaneStats&) = delete;

    void AddKills() { Add(ITEM_KILLS, 1); }
    void AddGunFuKills() { Add(ITEM_GUN_FU_KILLS, 1); }
    void AddCounterKills() { Add(ITEM_COUNTER_KILLS, 1); }
    void AddExecutionKills() { Add(ITEM_EXECUTION_KILLS, 1); }
    void AddShotsHit() { Add(ITEM_SHOTS_HIT, 1); }
    void AddHostagesTaken() { Add(ITEM_HOSTAGES_TAKEN, 1); }
    // Carries at most one minute and one hour: a frame is at most 0.1 s.
    void AddGameTime(float dt);
    void InitGameTime() { m_Seconds = (float)Value(ITEM_SECONDS); }
    void ResetStats();
    int  GameTimeHours() const { return Value(ITEM_HOURS); }
    int  GameTimeMinutes() const { return Value(ITEM_MINUTES); }
    int  GameTimeSeconds() const { return Value(ITEM_SECONDS); }
    // The counts the run summary prints.
    int Kills() const { return Value(ITEM_KILLS); }
    int ShotsHit() const { return Value(ITEM_SHOTS_HIT); }
    int CounterKills() const { return Value(ITEM_COUNTER_KILLS); }

    CHistory* m_pHistory = nullptr;
    float     m_Seconds  = 0.0f; // of the current minute, with fractions

private:
    // Without the history (or the item) reads answer 0 and writes do nothing.
    int  Value(int item) const;
    void Set(int item, int value);
    void Add(int item, int amount) { Set(item, (int)((unsigned)Value(item) + (unsigned)amount)); }
};
