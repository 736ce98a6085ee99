/*
 * Reads a VM's call frames for error reports and debuggers. frameAt turns a level counted from the
 * innermost frame into an index in the frame vector and refuses index 0. frameInfo and frameLocals
 * then read the frame's prototype or native closure. For script frames, currentPc finds the
 * executing instruction, which selects the source line and the locals in scope.
 */
#include "SqDebugInfo.h"

namespace tsq
{

static CallInfo* frameAt(TsqVM* v, int level)
{
	int idx = (int)v->frames.size() - 1 - level;
	// With three frames, level 0 is index 2 and level 1 is index 1; level 2 would be index 0 and
	// gets null.
	if (level < 0 || idx < 1)
		return nullptr;
	return &v->frames[idx];
}

static int currentPc(const CallInfo* c)
{
	const FuncProto* p = c->closure->proto;
	// ip is one past the executing instruction, so this subtracts 1. The result is clamped into
	// the code so that a frame that has not started, or has run past the end, still maps to an
	// instruction.
	int pc = (int)(c->ip - p->code.data()) - 1;
	if (pc < 0)
		pc = 0;
	if (pc >= (int)p->code.size())
		pc = (int)p->code.size() - 1;
	return pc;
}

bool frameInfo(TsqVM* v, int level, FrameInfo& out)
{
	CallInfo* c = frameAt(v, level);
	if (!c)
		return false;
	if (c->closure)
	{
		FuncProto* p = c->closure->proto;
		out.funcname = p->name ? p->name->data : "unknown";
		out.source = p->source ? p->source->data : "unknown";
		int pc = currentPc(c);
		// The line is -1 when the prototype has no line entry for this pc.
		out.line = pc >= 0 && pc < (int)p->lines.size() ? p->lines[pc] : -1;
		out.funcid = p;
	}
	else
	{
		out.funcname = c->native && c->native->name ? c->native->name->data : "unknown";
		out.source = "NATIVE";
		out.line = -1;
		out.funcid = c->native;
	}
	return true;
}

void frameLocals(TsqVM* v, int level, std::vector<std::pair<String*, Value>>& out)
{
	out.clear();
	CallInfo* c = frameAt(v, level);
	if (!c || !c->closure)
		return;
	FuncProto* p = c->closure->proto;
	for (size_t i = 0; i < p->outers.size() && i < c->closure->outers.size(); ++i)
		out.push_back({p->outers[i].name, c->closure->outers[i]});
	int pc = currentPc(c);
	for (int i = (int)p->locals.size() - 1; i >= 0; --i)
	{
		const LocalVarInfo& l = p->locals[i];
		// A local is in scope from its startpc up to, but not including, its endpc; a negative
		// endpc means its scope is still open.
		if (l.startpc > pc || (l.endpc >= 0 && l.endpc <= pc))
			continue;
		int slot = c->base + l.reg;
		// Slots at or beyond the stack capacity read as null.
		out.push_back({l.name, slot < v->stackCap ? v->stack[slot] : Value()});
	}
}

} // namespace tsq
