/*
 * Hands property parsing straight to CBaseAI and adds nothing.
 */
#include "ai/AITarget.h"

CAITarget::~CAITarget() {}

bool CAITarget::ParseProperty(CTextFileParser& parser) { return CBaseAI::ParseProperty(parser); }
