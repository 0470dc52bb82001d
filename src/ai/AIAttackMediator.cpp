#include "ai/AIAttackMediator.h"

void CAIAttackMediator::Init() { m_MaxSimultaneousAttacks = 1; }
