// Call-stack inspection for error reports and debugging.
#pragma once

#include "SqVM.h"

#include <utility>
#include <vector>

namespace tsq
{

struct FrameInfo
{
	const char* funcname;
	const char* source;
	TsqInteger line;
	void* funcid;
};

// Level 0 is the innermost call. Returns false when there is no such level.
bool frameInfo(TsqVM* v, int level, FrameInfo& out);
// Visible variables of a script frame: free variables, then the live locals,
// most recent first. Empty for native frames.
void frameLocals(TsqVM* v, int level, std::vector<std::pair<String*, Value>>& out);

} // namespace tsq
